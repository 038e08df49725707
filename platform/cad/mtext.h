#pragma once
// Multiline text as an object of the drawing: its contents with their format codes, its frame,
// columns and background, the runs its layout gives, and its explosion into single-line texts.
// Underlines run 0.2 heights below the baseline, overlines 1.2 heights above it,
// strike-through lines half a height above it.

#include "cad/entity.h"
#include "cad/raw_group.h"
#include "cad/text_metrics.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace cad {

struct MTextLayout;
struct MTextLayoutMade;

// Multiline text. Contents keep their format codes ("\P" paragraph, "{...}"
// groups, "\f...;", "\H...;", "\W...;", "\C...;" and the others). A code's
// number ends at the first character that cannot continue it, its ";" only
// where one follows; a font name or paragraph setting ends at ";" or at the
// end of its group.
//
// Columns: static columns take the text in turn, a column ending at a
// column break ("\N") or when its height is full, the last one holding
// what is left; dynamic columns are as many as the text needs, each as high
// as the defined height (auto height) or as its own height says.
//
// Lines: each line is spaced from the one above by its tallest character
// (line spacing style 1, "at least"; style 2 spaces every line by the text
// height), times the line spacing factor. Stacked text ("\S1/2;", "\S1#2;",
// "\S1^2;") stands as two pieces of 0.7 text heights, one above the other
// with a bar between them ("/"), side by side across a diagonal ("#"), or
// left-aligned without a bar ("^").
//
// Sizes are taken up to 1e30 drawing units (heights, widths, factors), so
// that no layout of a finite text overflows.
class MText : public Entity {
public:
    CAD_RX_DECLARE_MEMBERS();
    enum Attachment {
        kTopLeft = 1, kTopCenter, kTopRight, kMiddleLeft, kMiddleCenter, kMiddleRight,
        kBottomLeft, kBottomCenter, kBottomRight
    };
    MText() = default;

    const Point3d& location() const { return location_; }
    Status setLocation(const Point3d& p);
    const Vector3d& direction() const { return direction_; }
    Status setDirection(const Vector3d& d);
    double rotation() const;
    Status setRotation(double r);
    const Vector3d& normal() const { return normal_; }
    Status setNormal(const Vector3d& n);
    const std::wstring& contents() const { return contents_; }
    Status setContents(const std::wstring& s);
    // The text without format codes, paragraphs as line feeds.
    std::wstring text() const;
    double textHeight() const { return textHeight_; }
    Status setTextHeight(double h);
    // The reference box width (0: no wrapping) and height.
    double width() const { return width_; }
    Status setWidth(double w);
    double height() const { return boxHeight_; }
    Status setHeight(double h);
    Attachment attachment() const { return attachment_; }
    Status setAttachment(Attachment a);
    ObjectId textStyle() const { return style_; }
    Status setTextStyle(ObjectId id);
    double lineSpacingFactor() const { return spacing_; }
    Status setLineSpacingFactor(double f);
    int lineSpacingStyle = 1;
    int flowDirection = 1;

    // Columns (type 0 none, 1 static, 2 dynamic), as the file gives them.
    struct Columns {
        int type = 0;
        int count = 0;              // static: the columns; dynamic: 0 (as many as needed)
        bool flowReversed = false;
        bool autoHeight = false;
        double width = 0.0;         // of one column
        double gutter = 0.0;        // between two columns
        std::vector<double> heights; // dynamic columns without auto height: each column's own
        bool operator==(const Columns&) const = default;
    };
    Columns columns;
    // The columns' height (0: none given).
    double definedHeight = 0.0;

    // Background fill. Flags: 1 fill with the fill colour, 2 fill with the
    // window's colour, 16 draw a frame around the text. The fill covers the
    // text's frame widened on every side by (scale - 1) text heights.
    int backgroundFlags = 0;
    int backgroundColorIndex = -1;       // -1: none given
    long long backgroundTrueColor = -1;  // 0x00RRGGBB; -1: none given
    std::wstring backgroundColorName;
    double backgroundScale = 1.5;
    long long backgroundTransparency = -1; // -1: none given

    // The embedded object data newer files add after the text's own groups
    // (from its "101" marker on), kept as read and written back; a transform
    // updates the places and sizes it repeats. Columns given only there are
    // read from it.
    RawGroups embeddedObject;
    // Where the file gave the columns: in the text's own groups (written
    // back there) or only in the embedded object data.
    bool columnsInOwnGroups = false;
    // The form older writers keep: the columns in the extended data of
    // "ACAD" (kept there and written back with it, with the columns'
    // defined height), the text's further columns as texts of their own
    // that the file links to it. A linked text that its main text lists
    // (columnOf names it, and the main text's linkedColumns holds it) is
    // laid out and drawn by the main text as its next column: the main
    // text's contents and then each linked text's, a column break between.
    bool columnsInExtendedData = false;
    double extendedDataHeight = 0.0;
    std::vector<ObjectId> linkedColumns;
    ObjectId columnOf;
    // True for a linked column that its main text draws.
    bool isDrawnByMainText() const;
    // Takes the columns of the older form from the extended data of "ACAD":
    // the settings ("ACAD_MTEXT_COLUMN_INFO") and the columns' defined height
    // ("ACAD_MTEXT_DEFINED_HEIGHT"); gives the handles of the linked column
    // texts ("ACAD_MTEXT_COLUMNS"). False when the data holds no settings.
    bool takeColumnsFromExtendedData(std::vector<Handle>& linked);

    // Width and height of the written text.
    double actualWidth() const;
    double actualHeight() const;
    DbObject* clone() const override;

    // One line of written text, as the explosion gives it.
    struct LineRun {
        std::wstring text;
        double height = 0.0;
        double widthFactor = 1.0;
        double oblique = 0.0;
        Color color;
        bool hasColor = false;
        std::wstring font;
        bool bold = false, italic = false; // the font code's "|b1" and "|i1"
        bool underline = false;
        bool overline = false;
        bool strikeThrough = false;
        Point2d offset; // start of the baseline relative to the location, in the text's own axes
        int column = 0; // the column it stands in
    };
    std::vector<LineRun> layoutLines() const;
    // The text's frame in its own axes relative to the location: the
    // reference width (or the written width when there is none, or the
    // columns' width) by the written height, placed by the attachment.
    void frame(double& left, double& bottom, double& right, double& top) const;
    // The four corners of what the text covers in world coordinates (lower left, lower
    // right, upper right, upper left in its own axes): its frame with the background's
    // margin, and the ink of every line, also a word that runs past the width.
    std::array<Point3d, 4> boundingPoints() const;
    // The margin the background fill and the text frame reach beyond the
    // frame on every side ((scale - 1) text heights; 0 without either).
    double backgroundMargin() const;

protected:
    Status subGetGeomExtents(Extents3d& ext) const override;
    Status subTransformBy(const Matrix3d& m) override;
    Status subExplode(EntityList& pieces) const override;
    bool subWorldDraw(DrawContext& ctx) const override;
    void copyMTextFrom(const MText& o);

private:
    // After a transform: the embedded object data's sizes and places follow the text.
    void updateEmbeddedObject(double scaleAlong, double scaleUp);
    // After a transform: the sizes of the columns in the extended data follow the text.
    void updateExtendedColumns();
    Point3d location_;
    Vector3d direction_{1, 0, 0};
    Vector3d normal_{0, 0, 1};
    std::wstring contents_;
    double textHeight_ = 2.5;
    double width_ = 0.0;
    double boxHeight_ = 0.0;
    Attachment attachment_ = kTopLeft;
    ObjectId style_;
    double spacing_ = 1.0;
    // The layout made last, with what it was made of (see laidOut in mtext_layout.h).
    mutable std::shared_ptr<const MTextLayoutMade> layoutMade_;
    friend std::shared_ptr<const MTextLayout> laidOut(const MText& m);
};

// Removes the format codes of multiline-text contents: "\P" becomes a line
// feed, "\~" a space, "\\", "\{", "\}" their characters; groups and codes go.
std::wstring stripMTextCodes(const std::wstring& contents);

} // namespace cad
