#pragma once

/*
 * FormBody: the fields of a request's query string or form body.
 *
 * URL-encoded text ("a=1&b=2", '+' for a blank) and multipart/form-data are
 * read into the same map. The first occurrence of a name wins; text parts of
 * a multipart form are fields, file parts (those with a file name) are not:
 * they go to the file list when the caller asks for one.
 * Broken percent escapes are kept as they are; a multipart body that does
 * not follow its boundary is refused as a whole.
 */

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gameserver {

class FormBody {
public:
    using Fields = std::map<std::string, std::string, std::less<>>;
    struct File {
        std::string name, filename, contentType, content;
    };
    using Files = std::vector<File>;

    // Decodes %XX escapes (and '+' as a blank when `plusIsBlank`). Returns
    // false when a '%' is not followed by two hex digits (it is copied as is).
    static bool PercentDecode(std::string_view text, bool plusIsBlank, std::string& out);

    static void ReadUrlEncoded(std::string_view text, Fields& fields);

    // The boundary parameter of a multipart Content-Type, or nothing.
    static std::optional<std::string> BoundaryOf(std::string_view contentType);
    // False when the body is not a well-formed multipart body for `boundary`.
    static bool ReadMultipart(std::string_view body, std::string_view boundary, Fields& fields, Files* files = nullptr);

    // Reads `body` by its Content-Type; other types carry no fields. False
    // only for a multipart body that cannot be read.
    static bool Read(std::string_view contentType, std::string_view body, Fields& fields, Files* files = nullptr);
};

}  // namespace gameserver
