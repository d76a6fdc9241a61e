// What a simulated device keeps through a power cut, as text a person can read: a header line
// saying what the state is of, then one "name=value" line per thing kept, in order (a name may
// come more than once, as the records of a list do). Names and values are escaped so that any
// byte fits on one line: '\\', '=', bytes below a blank and above '~' are written "\xHH".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vesk::sim {

using SavedValues = std::vector<std::pair<std::string, std::string>>;

// `header` (one line, without its line feed) and the values.
std::string WriteSavedValues(std::string_view header, const SavedValues& values);

// The values of a text WriteSavedValues wrote with `header`, and the rest of the text after the
// first empty line (where a device keeps a state of another form, its flash); nothing when the
// text does not start with that header or a line is not of the form.
struct SavedText {
  SavedValues values;
  std::string_view rest;
};
std::optional<SavedText> ReadSavedValues(std::string_view header, std::string_view text);

}  // namespace vesk::sim
