// Runs blocking work (an HTTP request) on a thread of its own while the window's event loop
// keeps going, so that the windows repaint, the feedback window can be closed and its progress
// bar moves. Returns the work's result once it is done.
#pragma once

#include <QEventLoop>
#include <QMetaObject>
#include <optional>
#include <thread>
#include <utility>

namespace vesk {

template <typename Work>
auto RunOffGuiThread(Work work) -> decltype(work()) {
  std::optional<decltype(work())> result;
  QEventLoop loop;
  std::thread worker([&] {
    result.emplace(work());
    // Queued behind whatever the work posted to the window, so that all of it is seen first.
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  worker.join();
  return std::move(*result);
}

}  // namespace vesk
