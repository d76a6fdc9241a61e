/*
 * Runs a DeviceModel on the master side of a pseudo-terminal, on a thread of its own. Each pass of
 * Run waits in ppoll for host bytes, a byte from Stop or an inotify open of the slave, for no
 * longer than the next due event. Then, under mutex_, it reports a reconnect, moves host bytes
 * through the drop and corruption faults into the inbound queue, hands due bytes and the timer to
 * the model, and writes due outbound bytes. The model answers through a Line that files bytes into
 * the outbound queue by due time; throttled, both queues are paced at ten bits a byte.
 */
#include "framework/device_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace vesk::sim {

// Built afresh for each call into the model and used only while Run holds mutex_, so the model's
// calls change the queues and the timer without locking.
class DeviceServer::Line final : public DeviceLine {
 public:
  explicit Line(DeviceServer& server) : server_(server) {}

  void Send(std::string_view bytes) override { SendAfter(std::chrono::milliseconds(0), bytes); }

  void SendAfter(std::chrono::milliseconds delay, std::string_view bytes) override {
    // Nothing is queued once the line is silenced, and an empty send adds no entry.
    if (bytes.empty() || server_.Silenced()) {
      return;
    }
    Pending item{Now() + delay, std::string(bytes)};
    auto& queue = server_.outbound_;
    // Keep the queue in the order the bytes go out; equal times keep the order of the calls.
    auto at =
        std::upper_bound(queue.begin(), queue.end(), item.due,
                         [](SimClock::time_point due, const Pending& p) { return due < p.due; });
    queue.insert(at, std::move(item));
  }

  // There is a single timer: a later call moves it, and DeliverDue clears it just before OnTimer,
  // so OnTimer may ask again.
  void WakeAt(SimClock::time_point when) override { server_.timer_ = when; }
  uint32_t HostBaud() const override { return server_.pty_.HostBaud(); }
  SimClock::time_point Now() const override { return SimClock::now(); }

 private:
  DeviceServer& server_;
};

DeviceServer::DeviceServer(std::unique_ptr<DeviceModel> model, ServerOptions options)
    : pty_(options.linkPath),
      model_(std::move(model)),
      options_(std::move(options)),
      random_(options_.faults.seed) {
  // Without the pipe both ends stay -1, which ppoll skips; Stop is then seen only after the 100 ms
  // idle wait at most.
  if (::pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
    wakePipe_[0] = wakePipe_[1] = -1;
  }
  // A pseudo-terminal shows no DTR; an open of the slave while no host holds it is the closest
  // sign that the host (re)connected. The simulator's own descriptor was opened before the watch
  // began and is closed only after it ends.
  openWatch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  // When the watch cannot be made, Run polls two descriptors and the model never gets
  // OnHostOpened.
  if (openWatch_ >= 0 && ::inotify_add_watch(openWatch_, pty_.slavePath().c_str(),
                                             IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0) {
    ::close(openWatch_);
    openWatch_ = -1;
  }
}

DeviceServer::~DeviceServer() {
  Stop();
  ::close(wakePipe_[0]);
  ::close(wakePipe_[1]);
  if (openWatch_ >= 0) {
    ::close(openWatch_);
  }
}

void DeviceServer::ReadOpens() {
  // Example: the host opens (count 0 to 1, a reconnect), then a second program opens and closes (1
  // to 2 to 1): one OnHostOpened. A close never takes the count below zero.
  alignas(inotify_event) char buffer[4096];
  // Only an open after every host descriptor was closed is a new connection: a second program
  // that opens the port and finds it held (and closes it again) leaves the first one's
  // connection as it was.
  bool reconnected = false;
  for (;;) {
    const ssize_t got = ::read(openWatch_, buffer, sizeof buffer);
    if (got <= 0) {
      break;
    }
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if ((event->mask & IN_OPEN) != 0) {
        reconnected = reconnected || hostOpens_ == 0;
        ++hostOpens_;
      }
      if ((event->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) != 0 && hostOpens_ > 0) {
        --hostOpens_;
      }
      // Each event is followed by len bytes of name, so the step varies.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  // However many reconnects the batch held, the model hears of only one, and only after every
  // event has been counted.
  if (reconnected) {
    Line line(*this);
    model_->OnHostOpened(line);
  }
}

void DeviceServer::Start() {
  // The exchange turns a second Start into a no-op, as it does for a second Stop.
  if (running_.exchange(true)) {
    return;
  }
  thread_ = std::thread([this] { Run(); });
}

void DeviceServer::Stop() {
  if (!running_.exchange(false)) {
    return;
  }
  const char wake = 1;
  [[maybe_unused]] auto ignored = ::write(wakePipe_[1], &wake, 1);
  thread_.join();
}

std::string DeviceServer::Received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

std::string DeviceServer::Sent() const {
  std::lock_guard lock(mutex_);
  return sent_;
}

std::string DeviceServer::Transcript() const {
  std::lock_guard lock(mutex_);
  // Only the returned copy gets the closing newline, so later bytes keep appending to the open
  // run.
  return transcriptDirection_ == 0 ? transcript_ : transcript_ + "\n";
}

void DeviceServer::Record(char direction, std::string_view bytes) {
  // Example: the host sends "AT" and a carriage return, then the device answers "OK": "> AT\r", a
  // newline, then "< OK".
  if (direction != transcriptDirection_) {
    if (transcriptDirection_ != 0) {
      transcript_ += '\n';
    }
    transcript_ += direction;
    transcript_ += ' ';
    transcriptDirection_ = direction;
  }
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\r') {
      transcript_ += "\\r";
    } else if (c == '\n') {
      transcript_ += "\\n";
    } else if (c == '\\') {
      transcript_ += "\\\\";
    } else if (byte < 0x20 || byte >= 0x7f) {
      static constexpr char kHex[] = "0123456789abcdef";
      transcript_ += "\\x";
      transcript_ += kHex[byte >> 4];
      transcript_ += kHex[byte & 15];
    } else {
      transcript_ += c;
    }
  }
}

bool DeviceServer::Silenced() const {
  // hostBytes_ counts only bytes that reached the faults; with a limit of 3 the first three are
  // handled, and from the fourth on the device neither hears nor sends.
  return options_.faults.silentAfterBytes && hostBytes_ >= *options_.faults.silentAfterBytes;
}

SimClock::duration DeviceServer::ByteTime() const {
  // Example: throttled at 9600 baud a byte takes 10/9600 s, about 1.04 ms; unthrottled, or at a
  // rate RateForSpeed does not know, it is zero.
  const uint32_t baud = pty_.HostBaud();
  if (!options_.throttle || baud == 0) {
    return SimClock::duration::zero();
  }
  // Start bit, eight data bits, stop bit.
  return std::chrono::duration_cast<SimClock::duration>(std::chrono::duration<double>(10.0 / baud));
}

bool DeviceServer::Garbled() const {
  const uint32_t device = model_->DeviceBaud();
  return device != 0 && device != pty_.HostBaud();
}

// Example: 'A' (0x41) gives 0x41*7+0x35 = 0x1FC, kept as the char 0xFC; the top bit is always set.
char DeviceServer::Garble(char c) {
  // A receiver sampling at the wrong speed sees framing errors and unrelated values.
  return static_cast<char>((static_cast<unsigned char>(c) * 7u + 0x35u) | 0x80u);
}

void DeviceServer::ReadHost(SimClock::time_point now) {
  char buffer[4096];
  for (;;) {
    // The master is non-blocking, so the loop drains it and stops at the first empty or failed
    // read.
    const ssize_t got = ::read(pty_.master(), buffer, sizeof buffer);
    if (got <= 0) {
      return;
    }
    std::string kept;
    for (ssize_t i = 0; i < got; ++i) {
      // Every byte is recorded before silence and faults apply, so Received and the transcript
      // show what the host really sent.
      received_.push_back(buffer[i]);
      Record('>', std::string_view(buffer + i, 1));
      if (Silenced()) {
        continue;
      }
      ++hostBytes_;
      // A chance is drawn only for a fault whose rate is above zero, so with the same seed,
      // switching on another rate changes which bytes are hit.
      std::uniform_real_distribution<double> chance(0.0, 1.0);
      if (options_.faults.dropRate > 0 && chance(random_) < options_.faults.dropRate) {
        continue;
      }
      char c = buffer[i];
      if (options_.faults.corruptRate > 0 && chance(random_) < options_.faults.corruptRate) {
        c = static_cast<char>(c ^ (1 << (random_() % 8)));
      }
      kept.push_back(c);
    }
    // A read whose bytes were all dropped or silenced queues nothing.
    if (kept.empty()) {
      continue;
    }
    // Throttled, the device's UART has the last byte only after the line carried them all.
    const auto start = std::max(now, inboundFree_);
    const auto due = start + ByteTime() * static_cast<int64_t>(kept.size());
    inboundFree_ = due;
    inbound_.push_back(Pending{due, std::move(kept)});
  }
}

void DeviceServer::DeliverDue(SimClock::time_point now) {
  Line line(*this);
  while (!inbound_.empty() && inbound_.front().due <= now) {
    std::string bytes = std::move(inbound_.front().bytes);
    inbound_.pop_front();
    // Garbling is judged at delivery, with the speeds set at that moment rather than when the
    // bytes were read.
    if (Garbled()) {
      std::transform(bytes.begin(), bytes.end(), bytes.begin(),
                     [this](char c) { return Garble(c); });
    }
    model_->OnReceive(bytes, line);
  }
  if (timer_ && *timer_ <= now) {
    timer_.reset();
    model_->OnTimer(line);
  }
}

void DeviceServer::WriteDue(SimClock::time_point now) {
  const auto byteTime = ByteTime();
  while (!outbound_.empty() && outbound_.front().due <= now) {
    if (Silenced()) {
      outbound_.clear();
      return;
    }
    Pending& item = outbound_.front();
    size_t count = item.bytes.size();
    auto start = std::max(item.due, outboundFree_);
    if (byteTime > SimClock::duration::zero()) {
      if (start > now) {
        return;
      }
      // As many bytes as the line has carried by now.
      const auto fit = static_cast<size_t>((now - start) / byteTime) + 1;
      count = std::min(count, fit);
    }
    std::string chunk = item.bytes.substr(0, count);
    if (Garbled()) {
      std::transform(chunk.begin(), chunk.end(), chunk.begin(),
                     [this](char c) { return Garble(c); });
    }
    const ssize_t written = ::write(pty_.master(), chunk.data(), chunk.size());
    if (written <= 0) {
      return;  // the host is not reading; try again later
    }
    // A short write leaves the unwritten tail at the front for the next pass; unthrottled,
    // byteTime is zero and outboundFree_ is just the start.
    sent_.append(chunk, 0, static_cast<size_t>(written));
    Record('<', std::string_view(chunk).substr(0, static_cast<size_t>(written)));
    outboundFree_ = start + byteTime * written;
    item.bytes.erase(0, static_cast<size_t>(written));
    if (item.bytes.empty()) {
      outbound_.pop_front();
    }
  }
}

std::optional<SimClock::time_point> DeviceServer::NextEvent() const {
  // The outbound front counts from when the line is free rather than from its due time, so a
  // throttled item still being sent is woken for at the right moment.
  std::optional<SimClock::time_point> next = timer_;
  auto consider = [&next](SimClock::time_point t) {
    if (!next || t < *next) {
      next = t;
    }
  };
  if (!inbound_.empty()) {
    consider(inbound_.front().due);
  }
  if (!outbound_.empty()) {
    consider(std::max(outbound_.front().due, outboundFree_));
  }
  return next;
}

void DeviceServer::Run() {
  // The mutex is held around the queue work but not during ppoll, so WithModel and the getters can
  // run between passes.
  constexpr auto kIdle = std::chrono::milliseconds(100);
  while (running_) {
    SimClock::duration wait = kIdle;
    {
      std::lock_guard lock(mutex_);
      if (auto next = NextEvent()) {
        // Clamped to 0 to 100 ms: an overdue event polls without waiting, and a wake-up missed for
        // any reason costs at most 100 ms.
        wait = std::clamp<SimClock::duration>(*next - SimClock::now(), SimClock::duration::zero(),
                                              kIdle);
      }
    }
    pollfd fds[3] = {
        {pty_.master(), POLLIN, 0}, {wakePipe_[0], POLLIN, 0}, {openWatch_, POLLIN, 0}};
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
    timespec timeout{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    ::ppoll(fds, openWatch_ >= 0 ? 3 : 2, &timeout, nullptr);

    std::lock_guard lock(mutex_);
    const auto now = SimClock::now();
    // An open comes before anything the host writes after it.
    if (openWatch_ >= 0 && (fds[2].revents & POLLIN) != 0) {
      ReadOpens();
    }
    if ((fds[0].revents & POLLIN) != 0) {
      ReadHost(now);
    }
    DeliverDue(now);
    // A fresh time, because Send stamps bytes with the clock at the call, later than now; checked
    // against now they would wait for the next pass.
    WriteDue(SimClock::now());
  }
}

}  // namespace vesk::sim
