// The package of a DWF 6 ePlot file: "(DWF V06.00)" followed by a ZIP archive (libzip) that holds
// the manifest, one ePlot section per sheet with its page descriptor, and the sheet's W2D stream.
// The archive's entries carry a fixed modification time, so that one sheet always gives the
// same bytes.
#include "writers_common.h"

#include <zip.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace cad::plot {

namespace {

// An object id of the package in the usual 8-4-4-4-12 form, made from the W2D stream and a salt,
// so that the ids differ from each other and follow the sheet (same sheet, same ids).
std::string objectId(const std::string& w2d, std::uint64_t salt) {
    std::uint64_t a = 0xcbf29ce484222325u ^ salt, b = 0x84222325cbf29ce4u + salt * 0x9e3779b97f4a7c15u;
    for (unsigned char c : w2d) {
        a = (a ^ c) * 0x100000001b3u;
        b = (b ^ c) * 0x100000001b3u + 0x7f4a7c15u;
    }
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-%04x-%012llx", unsigned(a >> 32),
                  unsigned(a >> 16) & 0xffffu, unsigned(a) & 0xffffu, unsigned(b >> 48),
                  static_cast<unsigned long long>(b & 0xffffffffffffu));
    return buf;
}

// A number of the XML files: up to nine significant digits, no exponent for sizes of paper.
std::string xmlNumber(double v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

struct ArchiveDeleter {
    void operator()(zip_t* z) const { zip_discard(z); }
};

// Adds one entry, deflated, with the package's fixed time (1 January 1980, 00:00).
bool addEntry(zip_t* zip, const char* name, const std::string& bytes) {
    zip_source_t* source = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
    if (!source) return false;
    const zip_int64_t index = zip_file_add(zip, name, source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        zip_source_free(source);
        return false;
    }
    constexpr zip_uint16_t kTime = 0, kDate = (0 << 9) | (1 << 5) | 1;
    return zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 0) == 0 &&
           zip_file_set_dostime(zip, zip_uint64_t(index), kTime, kDate, 0) == 0;
}

} // namespace

Status packDwf(const Sheet& sheet, const DwfUnits& units, const std::string& w2d, std::string& out) {
    const std::string section = "com.autodesk.dwf.ePlot_" + objectId(w2d, 1);
    const std::string descriptorName = section + "/descriptor.xml",
                      graphicsName = section + "/" + objectId(w2d, 2) + ".w2d";
    const std::string graphicsId = objectId(w2d, 3), sectionId = objectId(w2d, 4);
    char color[32];
    std::snprintf(color, sizeof color, "%d %d %d", sheet.background.r, sheet.background.g,
                  sheet.background.b);
    const std::string perUnit = xmlNumber(1.0 / units.perMillimetre);
    const std::string manifest =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<dwf:Manifest xmlns:dwf=\"DWF-Manifest:6.0\" version=\"6.0\" objectId=\"" +
        objectId(w2d, 5) +
        "\">"
        "<dwf:Interfaces><dwf:Interface name=\"ePlot\" href=\"\" objectId=\"" +
        objectId(w2d, 6) +
        "\"/></dwf:Interfaces>"
        "<dwf:Sections><dwf:Section type=\"com.autodesk.dwf.ePlot\" title=\"Sheet 1\" objectId=\"" +
        sectionId + "\" name=\"" + section +
        "\" version=\"1.2\" plotOrder=\"1\"><dwf:Resources>"
        "<dwf:Resource role=\"descriptor\" mime=\"text/xml\" href=\"" +
        descriptorName +
        "\"/>"
        "<dwf:Resource role=\"2d streaming graphics\" mime=\"application/x-w2d\" href=\"" +
        graphicsName + "\" objectId=\"" + graphicsId +
        "\"/>"
        "</dwf:Resources></dwf:Section></dwf:Sections></dwf:Manifest>\n";
    const std::string descriptor =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<ePlot:Page xmlns:ePlot=\"DWF-ePlot:1.2\" version=\"1.2\" name=\"Sheet 1\" objectId=\"" +
        sectionId +
        "\" plotOrder=\"1\">"
        "<ePlot:Paper units=\"mm\" width=\"" +
        xmlNumber(sheet.width) + "\" height=\"" + xmlNumber(sheet.height) + "\" color=\"" + color +
        "\"/>"
        "<ePlot:Resources><ePlot:GraphicResource role=\"2d streaming graphics\" mime=\"application/x-w2d\" "
        "href=\"" +
        graphicsName + "\" objectId=\"" + graphicsId + "\" zOrder=\"1\" transform=\"" + perUnit +
        " 0 0 0 0 " + perUnit + " 0 0 0 0 1 0 0 0 0 1\" extents=\"" + std::to_string(units.x0) + " " +
        std::to_string(units.y0) + " " + std::to_string(units.x1) + " " + std::to_string(units.y1) +
        "\"/></ePlot:Resources></ePlot:Page>\n";

    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!target) {
        zip_error_fini(&error);
        return Status::fileError;
    }
    // The archive is made in the target's memory; the target is kept past the archive's close
    // to read what was written.
    zip_source_keep(target);
    std::unique_ptr<zip_source_t, decltype(&zip_source_free)> keep(target, &zip_source_free);
    std::unique_ptr<zip_t, ArchiveDeleter> zip(zip_open_from_source(target, ZIP_TRUNCATE, &error));
    zip_error_fini(&error);
    if (!zip) return Status::fileError;
    if (!addEntry(zip.get(), "manifest.xml", manifest) ||
        !addEntry(zip.get(), descriptorName.c_str(), descriptor) ||
        !addEntry(zip.get(), graphicsName.c_str(), w2d))
        return Status::fileError;
    if (zip_close(zip.get()) != 0) return Status::fileError;
    zip.release();
    zip_stat_t st;
    if (zip_source_stat(target, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || zip_source_open(target) != 0)
        return Status::fileError;
    out = "(DWF V06.00)";
    const std::size_t header = out.size();
    out.resize(header + st.size);
    const zip_int64_t read = zip_source_read(target, out.data() + header, st.size);
    zip_source_close(target);
    if (read < 0 || zip_uint64_t(read) != st.size) return Status::fileError;
    return Status::ok;
}

} // namespace cad::plot
