#pragma once
// The real main window with what the program makes it with besides the messages: the settings
// in memory (the test's own, or defaults) and a report host of its own.
#include "app/main_window.h"
#include "documents/report_host.h"
#include "settings/settings.h"

namespace trv::test {

namespace detail {
struct WindowParts
{
    WindowParts(Settings *given, Messages &messages)
        : settings(given ? *given : own)
        , host(this->settings, messages)
    {
    }
    Settings own;
    Settings &settings;
    TF_fr host;
};
} // namespace detail

class WindowUnderTest : private detail::WindowParts, public TF_main
{
public:
    explicit WindowUnderTest(Messages &messages, Settings *given = nullptr)
        : WindowParts(given, messages)
        , TF_main(messages, WindowParts::settings, host)
    {
    }
    TF_fr &reportHost() { return host; }
};

} // namespace trv::test
