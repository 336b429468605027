#pragma once

#include <optional>

namespace zp {

// What a view was last built from, so that it is rebuilt only when that changes. `Inputs` are the
// very values the view is built from: records with a defaulted ==, or a tuple of them, so that a
// field a record gains counts at once.
template <typename Inputs> class BuiltFrom {
public:
    // Whether `inputs` differ from the last ones (always the first time); keeps them.
    [[nodiscard]] bool changes(const Inputs &inputs)
    {
        if (m_inputs && *m_inputs == inputs)
            return false;
        m_inputs = inputs;
        return true;
    }
    // The next changes() is true whatever it is given.
    void forget() { m_inputs.reset(); }

private:
    std::optional<Inputs> m_inputs;
};

} // namespace zp
