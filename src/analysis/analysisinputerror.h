#pragma once

#include <stdexcept>

namespace tamso {

// Input the engine cannot use at all (a missing file or column, a file that is not UTF-8 CSV, no
// usable row). The message names the file.
class AnalysisInputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace tamso
