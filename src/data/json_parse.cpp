#include "data/json_readers.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace zp {

namespace jsonread {

namespace {

// Builds the document while the parser reads it, so every limit is checked before the value
// that breaks it is kept. ordered_map looks a key up linearly on every insert; here an open
// object collects its entries in a plain list, indexed by hash once it grows past a handful,
// and hands them over once, sized, when it closes: a wide object costs linear time.
class LimitedBuilder {
public:
    explicit LimitedBuilder(Json &root) : m_root(root) {}

    bool null() { return put(Json(nullptr)); }
    bool boolean(bool value) { return put(Json(value)); }
    bool number_integer(Json::number_integer_t value) { return put(Json(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return put(Json(value)); }
    bool number_float(Json::number_float_t value, const std::string &) { return put(Json(value)); }
    bool string(std::string &value) { return withinText(value) && put(Json(std::move(value))); }
    bool binary(Json::binary_t &) { return refuse("binary data"); }

    bool start_object(std::size_t) { return enter() && push(Json::object()); }
    bool key(std::string &key)
    {
        if (!withinText(key)) {
            return false;
        }
        m_stack.back().key = std::move(key);
        return true;
    }
    bool end_object()
    {
        Open &open = m_stack.back();
        // The object's entries as the plain vector they are, to append without a look-up.
        Entries &object = open.value->get_ref<Json::object_t &>();
        object.reserve(open.entries.size());
        for (auto &[key, value] : open.entries) {
            object.emplace_back(std::move(key), std::move(value));
        }
        m_stack.pop_back();
        return true;
    }
    bool start_array(std::size_t) { return enter() && push(Json::array()); }
    bool end_array()
    {
        m_stack.pop_back();
        return true;
    }

    template <class Exception>
    bool parse_error(std::size_t, const std::string &, const Exception &error)
    {
        // parse_error, and out_of_range for a number too large for a double
        m_problem = std::string("not JSON: ") + error.what();
        return false;
    }

    [[nodiscard]] const std::string &problem() const { return m_problem; }

private:
    // Below this many keys a linear look-up is cheaper than keeping an index.
    static constexpr std::size_t kIndexFrom = 16;

    using Entries = std::vector<std::pair<const std::string, Json>>;

    struct Open {
        Json *value;
        std::string key; // of the object's next value
        std::vector<std::pair<std::string, Json>> entries;
        std::unordered_multimap<std::size_t, std::size_t> index; // key hash to entry
    };

    bool refuse(std::string problem)
    {
        m_problem = std::move(problem);
        return false;
    }

    bool withinText(const std::string &text)
    {
        return text.size() <= kMaxTextBytes ||
               refuse("a text longer than " + std::to_string(kMaxTextBytes) + " bytes");
    }

    bool enter() { return int(m_stack.size()) < kMaxDepth || refuse("nested too deeply"); }

    bool push(Json container)
    {
        Json *placed = place(std::move(container));
        if (!placed) {
            return false;
        }
        m_stack.push_back(Open{placed, {}, {}, {}});
        return true;
    }

    bool put(Json value) { return place(std::move(value)) != nullptr; }

    // Where the value went, or nullptr when it broke a limit. The place stays put while the
    // value is open: nothing is added to its parent until it closes.
    Json *place(Json value)
    {
        if (m_stack.empty()) {
            m_root = std::move(value);
            return &m_root;
        }
        Open &open = m_stack.back();
        if (open.value->is_array()) {
            auto &array = open.value->get_ref<Json::array_t &>();
            if (array.size() >= kMaxElements) {
                refuse("more than " + std::to_string(kMaxElements) + " entries in one list");
                return nullptr;
            }
            array.push_back(std::move(value));
            return &array.back();
        }
        auto &entries = open.entries;
        const bool indexed = !open.index.empty() || entries.size() >= kIndexFrom;
        const std::size_t hash = indexed ? std::hash<std::string>{}(open.key) : 0;
        if (const std::optional<std::size_t> at = find(open, hash)) {
            // A repeated key keeps its first place and takes the last value, as ordered_json does.
            entries[*at].second = std::move(value);
            return &entries[*at].second;
        }
        if (entries.size() >= kMaxKeys) {
            refuse("more than " + std::to_string(kMaxKeys) + " keys in one object");
            return nullptr;
        }
        if (indexed) {
            if (open.index.empty()) {
                open.index.reserve(2 * kIndexFrom);
                for (std::size_t i = 0; i < entries.size(); ++i) {
                    open.index.emplace(std::hash<std::string>{}(entries[i].first), i);
                }
            }
            open.index.emplace(hash, entries.size());
        }
        entries.emplace_back(std::move(open.key), std::move(value));
        return &entries.back().second;
    }

    static std::optional<std::size_t> find(const Open &open, std::size_t hash)
    {
        const auto &entries = open.entries;
        if (open.index.empty()) {
            for (std::size_t i = 0; i < entries.size(); ++i) {
                if (entries[i].first == open.key) {
                    return i;
                }
            }
            return std::nullopt;
        }
        const auto [first, last] = open.index.equal_range(hash);
        for (auto it = first; it != last; ++it) {
            if (entries[it->second].first == open.key) {
                return it->second;
            }
        }
        return std::nullopt;
    }

    Json &m_root;
    std::vector<Open> m_stack;
    std::string m_problem;
};

} // namespace

Json parse(std::string_view bytes, std::string_view record)
{
    if (bytes.size() > kMaxInputBytes) {
        throw JsonParseError(std::string(record), {},
                             "larger than " + std::to_string(kMaxInputBytes) + " bytes");
    }
    Json root;
    LimitedBuilder builder(root);
    if (!Json::sax_parse(bytes.begin(), bytes.end(), &builder)) {
        throw JsonParseError(std::string(record), {}, builder.problem());
    }
    return root;
}

} // namespace jsonread

} // namespace zp
