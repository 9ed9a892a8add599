#pragma once

namespace lx::cli {

// Everything the command line prints is UTF-8. A Windows console shows that only in its UTF-8
// code page, which is the console's own state: it is switched for the life of this object and
// given back afterwards. Does nothing elsewhere, or when neither output is a console.
class Utf8Console {
public:
    Utf8Console();
    ~Utf8Console();
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;

private:
    unsigned saved_code_page_ = 0;
};

}  // namespace lx::cli
