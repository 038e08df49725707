#pragma once
// Filing of an object's own fields: objects write their fields in order to
// a filer and read them back in the same order. The drawing-file writer
// stores a filer's values as typed groups, and copies of objects go through
// a filer too, so a class that files its fields survives save, reopen and copy.

#include "cad/geometry.h"
#include "cad/object_id.h"
#include "cad/status.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace cad {

enum class FilerType { copyFiler, fileFiler, undoFiler };

class DwgFiler {
public:
    // Binary data is kept as a byte string.
    using Value = std::variant<std::int16_t, std::int32_t, double, bool, std::wstring, Point2d, Point3d, Vector3d,
                               ObjectId, std::string>;

    explicit DwgFiler(FilerType type = FilerType::copyFiler) : type_(type) {}
    explicit DwgFiler(std::vector<Value> values, FilerType type = FilerType::fileFiler)
        : type_(type), values_(std::move(values)) {}

    FilerType filerType() const { return type_; }
    // ok until a read met a value of another kind or the end of the data.
    Status filerStatus() const { return status_; }

    Status writeInt16(std::int16_t v) { return put(v); }
    Status writeInt32(std::int32_t v) { return put(v); }
    Status writeDouble(double v) { return put(v); }
    Status writeBool(bool v) { return put(v); }
    Status writeString(const std::wstring& v) { return put(v); }
    Status writePoint2d(const Point2d& v) { return put(v); }
    Status writePoint3d(const Point3d& v) { return put(v); }
    Status writeVector3d(const Vector3d& v) { return put(v); }
    Status writeObjectId(ObjectId v) { return put(v); }
    Status writeBytes(const std::vector<std::uint8_t>& v) { return put(std::string(v.begin(), v.end())); }

    Status readInt16(std::int16_t* v) { return get(v); }
    Status readInt32(std::int32_t* v) { return get(v); }
    Status readDouble(double* v) { return get(v); }
    Status readBool(bool* v) { return get(v); }
    Status readString(std::wstring* v) { return get(v); }
    Status readPoint2d(Point2d* v) { return get(v); }
    Status readPoint3d(Point3d* v) { return get(v); }
    Status readVector3d(Vector3d* v) { return get(v); }
    Status readObjectId(ObjectId* v) { return get(v); }
    Status readBytes(std::vector<std::uint8_t>* v) {
        std::string s;
        Status st = get(&s);
        if (st == Status::ok && v) v->assign(s.begin(), s.end());
        return st;
    }

    const std::vector<Value>& values() const { return values_; }
    std::size_t position() const { return pos_; }
    void rewind() { pos_ = 0; status_ = Status::ok; }

private:
    template <class T> Status put(const T& v) {
        values_.emplace_back(v);
        return Status::ok;
    }
    template <class T> Status get(T* v) {
        if (status_ != Status::ok) return status_;
        if (pos_ >= values_.size() || !std::holds_alternative<T>(values_[pos_])) {
            status_ = Status::invalidInput;
            return status_;
        }
        if (v) *v = std::get<T>(values_[pos_]);
        ++pos_;
        return Status::ok;
    }

    FilerType type_;
    std::vector<Value> values_;
    std::size_t pos_ = 0;
    Status status_ = Status::ok;
};

} // namespace cad
