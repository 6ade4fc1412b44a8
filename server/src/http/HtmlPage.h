#pragma once

/*
 * HtmlPage: the few HTML pages the server serves itself (the sandbox gateway,
 * the operator's review page, the round verifier): one self-contained
 * document with its style, no external assets, and escaping for every text
 * it echoes.
 */

#include <string>
#include <string_view>

namespace gameserver {

class HtmlPage {
public:
    // Text made safe inside HTML elements and quoted attributes.
    static std::string Escape(std::string_view text);
    // A whole document; `banner` (escaped) heads the card, `body` and `head`
    // are markup as they stand.
    static std::string Document(std::string_view title, std::string_view banner, const std::string& body,
                                const std::string& head = {});
};

}  // namespace gameserver
