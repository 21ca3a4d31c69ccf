// log_capture.h - collects the logger's pending entries so tests can check what was logged.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/log.h"

struct CapturedLog
{
    LogLevel level;
    std::string subsystem;
    std::string text;
};

// Takes and frees every pending entry, oldest first.
inline std::vector<CapturedLog> log_drain()
{
    std::vector<CapturedLog> out;
    LogEntry *list = log_take_pending();
    for (LogEntry *e = list; e; e = e->next) {
        out.push_back({ e->level, e->subsystem, e->text });
    }
    log_free_entries(list);
    return out;
}

// The texts logged at that level, in order.
inline std::vector<std::string> log_texts(const std::vector<CapturedLog> &logs, LogLevel level)
{
    std::vector<std::string> out;
    for (const CapturedLog &l : logs) {
        if (l.level == level) {
            out.push_back(l.text);
        }
    }
    return out;
}

inline bool log_contains(const std::vector<CapturedLog> &logs, LogLevel level, const std::string &text)
{
    for (const CapturedLog &l : logs) {
        if (l.level == level && l.text == text) {
            return true;
        }
    }
    return false;
}
