#include "http/HtmlPage.h"

namespace gameserver {

namespace {

constexpr const char* kStyle = R"css(
body{margin:0;font-family:sans-serif;background:#10141c;color:#eef;display:flex;min-height:100vh;align-items:center;justify-content:center}
main{background:#1c2330;border-radius:16px;padding:32px 40px;min-width:340px;max-width:960px;box-shadow:0 8px 32px #0008}
.banner{background:#f5b400;color:#111;font-weight:bold;text-align:center;padding:8px;border-radius:8px;letter-spacing:1px}
h1{font-size:22px;margin:20px 0 8px}h2{font-size:18px;margin:24px 0 8px;color:#ffd54f}
dl{display:grid;grid-template-columns:auto 1fr;gap:8px 16px;margin:16px 0}
dt{color:#9ab}dd{margin:0;word-break:break-all}
.total{font-size:28px;color:#ffd54f;font-weight:bold}
.buttons{display:flex;gap:16px;margin-top:24px}
button{font-size:18px;padding:14px;border:0;border-radius:10px;cursor:pointer;background:#37474f;color:#fff}
.buttons button{flex:1}
#pay,.ok{background:#2e7d32;color:#fff}#cancel,.no{background:#8e2a2a;color:#fff}
table{border-collapse:collapse;width:100%}td,th{padding:6px 8px;border-bottom:1px solid #334;text-align:left;font-size:14px}
td button{font-size:14px;padding:6px 10px}input{font-size:16px;padding:8px;border-radius:6px;border:1px solid #556}
a{color:#8cf}p{line-height:1.4}.note{color:#9ab}
)css";

}  // namespace

std::string HtmlPage::Escape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

std::string HtmlPage::Document(std::string_view title, std::string_view banner, const std::string& body,
                               const std::string& head)
{
    return "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<title>"
         + Escape(title) + "</title>" + head + "<style>" + kStyle + "</style></head><body><main><div class=\"banner\">"
         + Escape(banner) + "</div>" + body + "</main></body></html>";
}

}  // namespace gameserver
