// The text a message box shows for a failure. The engine's and the registry's own messages are
// English and written for the log; the user reads a German sentence chosen by the error's kind
// (the engine's code), and the log keeps the original message.
#pragma once

#include <QString>

#include <stdexcept>

namespace dv::data
{

// A failure whose message is already the German text for the user.
class UserError : public std::runtime_error
{
public:
    explicit UserError(const QString &text) : std::runtime_error(text.toStdString()) {}
};

QString UserErrorText(const std::exception &e);

} // namespace dv::data
