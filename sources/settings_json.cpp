#include "settings_json.h"

#include "host_places.h"

namespace quarrow {
namespace {

// Follows the nesting only; the parse that keeps the document comes after.
class DepthCheck final : public nlohmann::json_sax<nlohmann::json> {
public:
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return Enter(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return Leave(); }
    bool start_array(std::size_t) override { return Enter(); }
    bool end_array() override { return Leave(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

    bool TooDeep() const { return m_tooDeep; }

private:
    bool Enter() {
        m_tooDeep = ++m_depth > kMaxJsonDepth;
        return !m_tooDeep;
    }
    bool Leave() {
        --m_depth;
        return true;
    }

    int m_depth = 0;
    bool m_tooDeep = false;
};

} // namespace

nlohmann::json ParseSettingsJson(std::string_view text, bool& tooDeep) {
    DepthCheck depth;
    const bool sound = nlohmann::json::sax_parse(text, &depth, nlohmann::json::input_format_t::json, false);
    tooDeep = depth.TooDeep();
    if (!sound) return nlohmann::json(nlohmann::json::value_t::discarded);
    return nlohmann::json::parse(text, nullptr, false);
}

std::string RefusedJsonWords(bool tooDeep, std::string_view notWhat) {
    return tooDeep ? "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels" : std::string(notWhat);
}

JsonPath ReadJsonPath(const nlohmann::json& value, std::string& path) {
    path.clear();
    if (!value.is_string()) return JsonPath::Absent;
    const std::string& text = value.get_ref<const std::string&>();
    if (text.empty()) return JsonPath::Absent;
    if (text.front() != '/' || text.find('\0') != std::string::npos) return JsonPath::Malformed;
    path = text;
    return JsonPath::Full;
}

} // namespace quarrow
