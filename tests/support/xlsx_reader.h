/*
 * Writes the embedded Python program to a temporary file, runs it with the workbook's path, and
 * parses what it prints into an XlsxSheet. The program prints one tab-separated record per line,
 * tagged title, merge, width, height or cell, with backslash, tab and newline escaped inside
 * texts. Standard error is merged into the output, so any line that matches no record, such as a
 * Python traceback, is collected in XlsxSheet::error.
 */
#pragma once
// Reads an .xlsx file back with an outside reader (openpyxl under /usr/bin/python3): the
// active worksheet's name, merged areas, column widths, row heights and every cell with
// its value and format.

#include "support/run_command.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

struct XlsxCell {
    std::string type;  // openpyxl's data type: "n" number, "s" text, "f" formula, "b" boolean
    std::string value; // numbers as "%.15g", texts as they are
    std::string format;
    bool bold = false;
    std::string size;
    std::string color;                    // "RRGGBB" or "" for the automatic colour
    std::string fill;                     // "RRGGBB" of a solid fill, or ""
    std::string left, right, top, bottom; // border styles ("thin", "medium", "" none)
    std::string horizontal, vertical;
};

struct XlsxSheet {
    std::string error; // what the reader said when it failed
    std::string title;
    std::set<std::string> merges;          // "A1:G1"
    // The program subtracts 5/7 from openpyxl's stored width and reports only columns with a
    // custom width, rounded to one decimal.
    std::map<std::string, double> widths;  // by column letters, in characters as set
    std::map<int, double> heights;         // by row, in points
    std::map<std::string, XlsxCell> cells; // by cell name
    // A missing cell gives a shared empty XlsxCell, so tests can compare fields without checking
    // that the cell exists first.
    const XlsxCell& at(const std::string& name) const {
        static const XlsxCell none;
        auto it = cells.find(name);
        return it == cells.end() ? none : it->second;
    }
};

inline XlsxSheet readXlsx(const std::string& linuxPath) {
    // esc replaces backslashes before tabs and newlines so that unescape below can reverse it
    // exactly; rgb keeps the last six hex digits of an ARGB value. Cells with neither a value nor
    // a style are not printed.
    static const char* script = R"PY(
import sys, openpyxl
def esc(s):
    return str(s).replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")
def rgb(c):
    if c is None or c.type != "rgb" or c.rgb is None: return ""
    return str(c.rgb)[-6:]
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.active
print("title\t" + esc(ws.title))
for m in ws.merged_cells.ranges: print("merge\t" + str(m))
for k, d in ws.column_dimensions.items():
    if d.width is not None and d.customWidth: print("width\t%s\t%.1f" % (k, d.width - 5.0 / 7.0))
for k, d in ws.row_dimensions.items():
    if d.height is not None: print("height\t%d\t%.2f" % (k, d.height))
for row in ws.iter_rows():
    for c in row:
        if c.value is None and not c.has_style: continue
        v = c.value
        if isinstance(v, bool): v = "TRUE" if v else "FALSE"
        elif isinstance(v, (int, float)): v = "%.15g" % v
        elif v is None: v = ""
        f = c.font; b = c.border
        fill = rgb(c.fill.fgColor) if c.fill is not None and c.fill.fill_type == "solid" else ""
        print("\t".join(["cell", c.coordinate, c.data_type, esc(v), esc(c.number_format),
              "1" if f.b else "0", "%g" % (f.sz or 0), rgb(f.color), fill,
              b.left.style or "", b.right.style or "", b.top.style or "", b.bottom.style or "",
              c.alignment.horizontal or "", c.alignment.vertical or ""]))
)PY";
    XlsxSheet sheet;
    char name[] = "/tmp/lumeta_xlsx_XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) {
        sheet.error = "no temporary file";
        return sheet;
    }
    // The descriptor only reserves a unique name; the script is written by reopening that name.
    close(fd);
    std::ofstream(name) << script;
    std::string out = runCommand("/usr/bin/python3 " + std::string(name) + " '" + linuxPath + "' 2>&1");
    std::remove(name);
    // "\t" becomes a tab, "\n" a newline, and any other escaped character stands for itself, so
    // "\\" becomes one backslash. A lone trailing backslash is kept as it is.
    auto unescape = [](const std::string& s) {
        std::string r;
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '\\' && i + 1 < s.size()) {
                char n = s[++i];
                r += n == 't' ? '\t' : n == 'n' ? '\n' : n;
            } else {
                r += s[i];
            }
        }
        return r;
    };
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> f;
        std::stringstream fields(line);
        for (std::string x; std::getline(fields, x, '\t');) f.push_back(x);
        // getline yields empty fields between tabs but drops the final one. For a cell with both
        // alignments empty, the line ends in "\t\t"; this restores the last empty field so the
        // record still has 15 fields.
        if (line.size() && line.back() == '\t') f.push_back("");
        if (f.empty()) continue;
        if (f[0] == "title" && f.size() == 2)
            sheet.title = unescape(f[1]);
        else if (f[0] == "merge" && f.size() == 2)
            sheet.merges.insert(f[1]);
        else if (f[0] == "width" && f.size() == 3)
            sheet.widths[f[1]] = std::stod(f[2]);
        else if (f[0] == "height" && f.size() == 3)
            sheet.heights[std::stoi(f[1])] = std::stod(f[2]);
        else if (f[0] == "cell" && f.size() >= 15) {
            XlsxCell c;
            c.type = f[2];
            c.value = unescape(f[3]);
            c.format = unescape(f[4]);
            c.bold = f[5] == "1";
            c.size = f[6];
            c.color = f[7];
            c.fill = f[8];
            c.left = f[9], c.right = f[10], c.top = f[11], c.bottom = f[12];
            c.horizontal = f[13], c.vertical = f[14];
            // Cells are keyed by coordinate, so a repeated record for the same cell replaces the
            // earlier one.
            sheet.cells[f[1]] = c;
        } else {
            sheet.error += line + "\n";
        }
    }
    return sheet;
}
