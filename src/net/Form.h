#pragma once
// Form: the ordered named text fields of one request to the game server, and
// at most a few file parts (the manual deposit's screenshot). Integers are
// sent as their decimal text. A form with a file part goes out as multipart
// form data, any other as a URL-encoded body.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class Form {
public:
    struct Field {
        std::string name, value;
    };
    struct File {
        std::string name, filename, contentType;
        std::vector<uint8_t> bytes;
    };

    Form() = default;

    Form& AddField(std::string name, std::string value) {
        fields_.push_back({std::move(name), std::move(value)});
        return *this;
    }
    Form& AddField(std::string name, const char* value) { return AddField(std::move(name), std::string(value)); }
    Form& AddField(std::string name, int64_t value) { return AddField(std::move(name), std::to_string(value)); }
    Form& AddField(std::string name, int value) { return AddField(std::move(name), std::to_string(value)); }
    Form& AddBinaryData(std::string name, std::vector<uint8_t> bytes, std::string filename, std::string contentType) {
        files_.push_back({std::move(name), std::move(filename), std::move(contentType), std::move(bytes)});
        return *this;
    }

    const std::vector<Field>& Fields() const { return fields_; }
    const std::vector<File>& Files() const { return files_; }
    const std::string* Find(const std::string& name) const {
        for (const auto& f : fields_)
            if (f.name == name) return &f.value;
        return nullptr;
    }

private:
    std::vector<Field> fields_;
    std::vector<File> files_;
};
