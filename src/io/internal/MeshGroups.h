#pragma once

#include "mesh/PackedObjDB.h"
#include "foundation/Point3.h"

#include <memory>
#include <string>
#include <vector>

namespace io::detail {

/// One mesh group that a chunked reader collects before it makes objects.
struct MeshGroupRecord {
    std::unique_ptr<PackedObjDB> mesh = std::make_unique<PackedObjDB>();
    std::string name;
    Point3 pivot;
    bool layer = false;
    /// Degrees; negative for none.
    float creaseAngle = -1.0f;
};

/// Names of materials or surface tags in file order; faces refer to them by row. Rows hold
/// at most 31 characters and the table at most 20000 rows.
class NameRows {
public:
    static constexpr size_t kMaxRows = 20000;
    static constexpr size_t kRowSize = 32;

    bool Add(const std::string& name);
    /// The first row holding the name, or -1.
    int32_t Find(const std::string& name) const;
    int32_t Count() const { return int32_t(rows.size()); }
    const std::string& operator[](int32_t i) const { return rows[size_t(i)]; }
    void Clear() { rows.clear(); }

private:
    std::vector<std::string> rows;
};

}  // namespace io::detail
