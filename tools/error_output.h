#pragma once
// The message module for the developer tools: a tool has no window to own message boxes, so
// every message goes to the error output (questions are answered No).
#include "platform/messages.h"

#include <cstdio>

namespace trv::tools {

class ErrorOutput : public Messages
{
public:
    void information(const QString &text, const QString &) override { put(text); }
    void warning(const QString &text, const QString &) override { put(text); }
    void error(const QString &text, const QString &) override { put(text); }
    bool question(const QString &text, const QString &) override
    {
        put(text);
        return false;
    }

private:
    static void put(const QString &text) { std::fprintf(stderr, "%s\n", text.toUtf8().constData()); }
};

} // namespace trv::tools
