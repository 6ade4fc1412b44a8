#pragma once

/*
 * Form: the fields and credentials of one request, detached from the HTTP
 * library, and the checks every field must pass before it is used.
 *
 * Each kind of field has one rule (required or not, length, characters); Read
 * applies it and answers the refusal message of the first check that fails,
 * so every endpoint refuses bad input with the same clear words.
 */

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace gameserver {

enum class FieldKind {
    Phone,
    Password,
    Name,
    InviteCode,
    Otp,
    UserId,
    DeviceId,
    FcmId,
    UpiId,
    BankName,
    BankAccount,
    BankIfsc,
    Amount,
};

class Form {
public:
    Form(std::map<std::string, std::string, std::less<>> fields, std::string authorization)
        : fields(std::move(fields)), authorization(std::move(authorization)) {}

    const std::string* Find(std::string_view name) const;

    // Reads field `name` as `kind` into `out` (normalised: blanks trimmed
    // where they carry no meaning, IFSC upper-cased). Returns the refusal
    // message when the field is missing or breaks its rule; an optional field
    // that is absent reads as empty text.
    std::optional<std::string> Read(std::string_view name, FieldKind kind, std::string& out) const;

    // The credential of `Authorization: <scheme> <credential>`, or nothing
    // when the header is absent or uses another scheme.
    std::optional<std::string> Credential(std::string_view scheme) const;

    // The client's network address (no port), as the transport saw it.
    Form& WithPeer(std::string address)
    {
        peer = std::move(address);
        return *this;
    }
    const std::string& Peer() const { return peer; }

    // The endpoint path the request was sent to (no leading "/"), so a
    // handler of "<path>/<id>" can read its id.
    Form& WithPath(std::string value)
    {
        path = std::move(value);
        return *this;
    }
    const std::string& Path() const { return path; }

    // The request's method as sent ("GET", "POST", ...).
    Form& WithMethod(std::string value)
    {
        method = std::move(value);
        return *this;
    }
    const std::string& Method() const { return method; }

    // The body as it arrived, kept only for endpoints that check a signature
    // over it.
    Form& WithRawBody(std::string value)
    {
        rawBody = std::move(value);
        return *this;
    }
    const std::string& RawBody() const { return rawBody; }

    // Request headers the transport hands on, by lower-case name.
    Form& WithHeader(std::string name, std::string value)
    {
        headers.insert_or_assign(std::move(name), std::move(value));
        return *this;
    }
    const std::string* Header(std::string_view lowerCaseName) const
    {
        auto found = headers.find(lowerCaseName);
        return found == headers.end() ? nullptr : &found->second;
    }

    // A file part of a multipart form, by field name.
    struct FilePart {
        std::string filename;
        std::string contentType;
        std::string content;
    };
    Form& WithFile(std::string name, FilePart part)
    {
        files.insert_or_assign(std::move(name), std::move(part));
        return *this;
    }
    const FilePart* File(std::string_view name) const
    {
        auto found = files.find(name);
        return found == files.end() ? nullptr : &found->second;
    }

    static bool IsValidUtf8(std::string_view text);

private:
    std::map<std::string, std::string, std::less<>> fields;
    std::string authorization;
    std::string peer;
    std::string path;
    std::string method;
    std::string rawBody;
    std::map<std::string, std::string, std::less<>> headers;
    std::map<std::string, FilePart, std::less<>> files;
};

}  // namespace gameserver
