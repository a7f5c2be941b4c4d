// UnrepresentableTextError: a typed text holds a character that code page 936 cannot hold.
#pragma once

#include <exception>
#include <string>

// A typed text holds a character that code page 936 cannot hold. Reading such a
// text for the engine refuses the operation instead of turning the character
// into '?': the handler ends before any file is touched, and the dispatcher
// shows message() to the user.
class UnrepresentableTextError : public std::exception {
public:
    explicit UnrepresentableTextError(char32_t character);

    char32_t character() const { return m_character; }
    // The message for the user, in code-page 936 bytes.
    const std::string& message() const { return m_message; }
    const char* what() const noexcept override { return "text holds a character that code page 936 cannot hold"; }

private:
    char32_t m_character;
    std::string m_message;
};
