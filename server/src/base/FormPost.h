#pragma once

/*
 * FormPost: one URL-encoded form POST to another server (an SMS gateway, a
 * payment notification), with a few header lines, no redirects and short
 * deadlines. The answer's body is not read.
 */

#include <string>
#include <vector>

namespace gameserver {

class FormPost {
public:
    struct Result {
        bool sent = false;  // an HTTP answer came
        long status = 0;    // its status
        std::string failure;  // why none came
    };

    static Result Send(const std::string& address, const std::string& body, const std::vector<std::string>& headers);
    // `text` percent-encoded for a form field.
    static std::string Escape(const std::string& text);
};

}  // namespace gameserver
