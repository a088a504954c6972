#include "cli/json_value.h"

#include <cmath>
#include <cstdlib>

#include "capture/json_string.h"

namespace tarvek::cli {

namespace {

constexpr int depth_limit = 64;

class Reader {
  public:
    explicit Reader(std::string_view s) : s_(s) {}

    std::optional<JsonValue> whole(std::string& error) {
        JsonValue v;
        space();
        if (!value(v, 0)) return fail(error);
        space();
        if (i_ != s_.size()) {
            problem_ = "text after the value";
            return fail(error);
        }
        return v;
    }

  private:
    std::optional<JsonValue> fail(std::string& error) {
        error = std::string(problem_ ? problem_ : "bad value") + " (column " +
                std::to_string(i_ + 1) + ")";
        return std::nullopt;
    }
    void space() {
        while (i_ < s_.size() &&
               (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r' || s_[i_] == '\n'))
            ++i_;
    }
    bool eat(char c) {
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    bool word(std::string_view w) {
        if (s_.substr(i_, w.size()) != w) return false;
        i_ += w.size();
        return true;
    }
    bool bad(const char* what) {
        problem_ = what;
        return false;
    }

    bool value(JsonValue& v, int depth) {
        if (depth > depth_limit) return bad("nested too deep");
        const std::size_t start = i_;
        bool ok = false;
        if (i_ >= s_.size()) return bad("expected a value");
        const char c = s_[i_];
        if (c == '{') {
            v.type = JsonValue::Type::object;
            ok = object(v, depth);
        } else if (c == '[') {
            v.type = JsonValue::Type::array;
            ok = array(v, depth);
        } else if (c == '"') {
            v.type = JsonValue::Type::string;
            ok = string(v.text);
        } else if (word("true") || word("false")) {
            v.type = JsonValue::Type::boolean;
            v.boolean = c == 't';
            ok = true;
        } else if (word("null")) {
            ok = true;
        } else {
            v.type = JsonValue::Type::number;
            ok = number(v.number);
        }
        if (ok) v.written = std::string(s_.substr(start, i_ - start));
        return ok;
    }

    bool object(JsonValue& v, int depth) {
        ++i_;
        space();
        if (eat('}')) return true;
        for (;;) {
            space();
            std::string key;
            if (i_ >= s_.size() || s_[i_] != '"') return bad("expected a member name");
            if (!string(key)) return false;
            space();
            if (!eat(':')) return bad("expected ':'");
            space();
            JsonValue member;
            if (!value(member, depth + 1)) return false;
            v.names.push_back(std::move(key));
            v.items.push_back(std::move(member));
            space();
            if (eat(',')) continue;
            if (eat('}')) return true;
            return bad("expected ',' or '}'");
        }
    }

    bool array(JsonValue& v, int depth) {
        ++i_;
        space();
        if (eat(']')) return true;
        for (;;) {
            space();
            JsonValue item;
            if (!value(item, depth + 1)) return false;
            v.items.push_back(std::move(item));
            space();
            if (eat(',')) continue;
            if (eat(']')) return true;
            return bad("expected ',' or ']'");
        }
    }

    bool string(std::string& out) {
        if (const char* why = read_json_string(s_, i_, out)) return bad(why);
        return true;
    }

    bool number(double& out) {
        const std::size_t start = i_;
        eat('-');
        const auto digits = [&] {
            const std::size_t from = i_;
            while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9')
                ++i_;
            return i_ > from;
        };
        if (i_ < s_.size() && s_[i_] == '0')
            ++i_;
        else if (!digits())
            return bad("expected a value");
        if (eat('.') && !digits()) return bad("bad number");
        if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
            ++i_;
            if (!eat('+')) eat('-');
            if (!digits()) return bad("bad number");
        }
        const std::string text(s_.substr(start, i_ - start));
        out = std::strtod(text.c_str(), nullptr);
        if (!std::isfinite(out)) return bad("number out of range");
        return true;
    }

    std::string_view s_;
    std::size_t i_ = 0;
    const char* problem_ = nullptr;
};

} // namespace

bool JsonValue::is_integer() const {
    return type == Type::number && std::floor(number) == number && std::fabs(number) < 9.0e15;
}

const JsonValue* JsonValue::find(std::string_view key) const {
    const JsonValue* found = nullptr;
    for (std::size_t i = 0; type == Type::object && i < names.size(); ++i)
        if (names[i] == key) found = &items[i];
    return found;
}

std::optional<JsonValue> parse_json(std::string_view text, std::string& error) {
    return Reader(text).whole(error);
}

} // namespace tarvek::cli
