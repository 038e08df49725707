#pragma once
// Texts: single-line text with its alignment modes, and attribute definitions and attributes
// (multiline text is in cad/mtext.h, the measure of characters in cad/text_metrics.h). Underlines
// run 0.2 heights below the baseline, overlines 1.2 heights above it, strike-through lines half a
// height above it.

#include "cad/entity.h"
#include "cad/mtext.h"
#include "cad/text_metrics.h"

#include <string>
#include <vector>

namespace cad {

enum class TextHorzMode { left = 0, center = 1, right = 2, aligned = 3, middle = 4, fit = 5 };
enum class TextVertMode { base = 0, bottom = 1, middle = 2, top = 3 };

class Text : public Entity {
public:
    CAD_RX_DECLARE_MEMBERS();
    Text() = default;
    Text(const Point3d& position, const std::wstring& text, ObjectId style = {}, double height = 0.0,
         double rotation = 0.0);

    // The insertion point (where a left-baseline text starts).
    const Point3d& position() const { return position_; }
    Status setPosition(const Point3d& p);
    // The alignment point, used by every mode but left-baseline.
    const Point3d& alignmentPoint() const { return alignment_; }
    Status setAlignmentPoint(const Point3d& p);
    bool isDefaultAlignment() const { return horz_ == TextHorzMode::left && vert_ == TextVertMode::base; }
    TextHorzMode horizontalMode() const { return horz_; }
    Status setHorizontalMode(TextHorzMode m);
    TextVertMode verticalMode() const { return vert_; }
    Status setVerticalMode(TextVertMode m);
    // Recomputes the insertion point from the alignment point (and, for
    // aligned and fit texts, the height or width factor from the two points).
    Status adjustAlignment();

    const std::wstring& textString() const { return text_; }
    Status setTextString(const std::wstring& s);
    double height() const { return height_; }
    Status setHeight(double h);
    double widthFactor() const { return widthFactor_; }
    Status setWidthFactor(double w);
    double rotation() const { return rotation_; }
    Status setRotation(double r);
    double oblique() const { return oblique_; }
    Status setOblique(double a);
    ObjectId textStyle() const { return style_; }
    Status setTextStyle(ObjectId id);
    const Vector3d& normal() const { return normal_; }
    Status setNormal(const Vector3d& n);
    double thickness() const { return thickness_; }
    Status setThickness(double t);
    // Generation flags: 2 mirrored in x (backwards), 4 mirrored in y (upside down).
    bool isMirroredInX() const { return (generation_ & 2) != 0; }
    bool isMirroredInY() const { return (generation_ & 4) != 0; }
    int generationFlags() const { return generation_; }
    Status setGenerationFlags(int f);

    // The four corners of the text box in world coordinates (lower left,
    // lower right, upper right, upper left).
    std::array<Point3d, 4> boundingPoints() const;
    DbObject* clone() const override;

protected:
    Status subGetGeomExtents(Extents3d& ext) const override;
    Status subTransformBy(const Matrix3d& m) override;
    bool subWorldDraw(DrawContext& ctx) const override;
    void copyTextFrom(const Text& o);

private:
    // Start of the baseline and the length of the text box along it.
    void layout(Point3d& start, double& length, double& effHeight, double& effWidthFactor) const;
    // The angle the baseline runs at: an aligned or fitted text's runs from its first point to
    // its second, any other text's is its rotation.
    double baselineAngle() const;
    Point3d position_, alignment_;
    std::wstring text_;
    double height_ = 2.5;
    double widthFactor_ = 1.0;
    double rotation_ = 0.0;
    double oblique_ = 0.0;
    ObjectId style_;
    Vector3d normal_{0, 0, 1};
    double thickness_ = 0.0;
    int generation_ = 0;
    TextHorzMode horz_ = TextHorzMode::left;
    TextVertMode vert_ = TextVertMode::base;
};

class AttributeDefinition : public Text {
public:
    CAD_RX_DECLARE_MEMBERS();
    AttributeDefinition() = default;
    AttributeDefinition(const Point3d& position, const std::wstring& text, const std::wstring& tag,
                        const std::wstring& prompt, ObjectId style = {});

    const std::wstring& tag() const { return tag_; }
    Status setTag(const std::wstring& t);
    const std::wstring& prompt() const { return prompt_; }
    Status setPrompt(const std::wstring& p);
    // Flags: 1 invisible, 2 constant, 4 verify, 8 preset.
    bool isInvisible() const { return (flags_ & 1) != 0; }
    Status setInvisible(bool v);
    bool isConstant() const { return (flags_ & 2) != 0; }
    Status setConstant(bool v);
    bool isVerifiable() const { return (flags_ & 4) != 0; }
    bool isPreset() const { return (flags_ & 8) != 0; }
    int attributeFlags() const { return flags_; }
    void setAttributeFlags(int f) { flags_ = f; }
    bool lockPosition = false;
    // Multiline definition: the multiline text it stands for.
    bool isMTextAttributeDefinition() const { return mtext_ != nullptr; }
    const MText* getMTextAttributeDefinition() const { return mtext_.get(); }
    Status setMTextAttributeDefinition(const MText* mt);
    // True when the definition stands in a space (or in no block at all), not in a block.
    bool isFreeStanding() const;
    DbObject* clone() const override;

protected:
    // Outside a block a definition shows its tag where its text stands, and its box is the
    // tag's; in a block it is its text (the contents draw only a constant one).
    Status subGetGeomExtents(Extents3d& ext) const override;
    bool subWorldDraw(DrawContext& ctx) const override;

private:
    // A copy of the definition whose text is its tag.
    std::unique_ptr<AttributeDefinition> tagShown() const;
    std::wstring tag_, prompt_;
    int flags_ = 0;
    std::unique_ptr<MText> mtext_;
};

class Attribute : public Text {
public:
    CAD_RX_DECLARE_MEMBERS();
    Attribute() = default;
    Attribute(const Point3d& position, const std::wstring& text, const std::wstring& tag, ObjectId style = {});

    const std::wstring& tag() const { return tag_; }
    Status setTag(const std::wstring& t);
    bool isInvisible() const { return (flags_ & 1) != 0; }
    Status setInvisible(bool v);
    bool isConstant() const { return (flags_ & 2) != 0; }
    bool isVerifiable() const { return (flags_ & 4) != 0; }
    bool isPreset() const { return (flags_ & 8) != 0; }
    int attributeFlags() const { return flags_; }
    void setAttributeFlags(int f) { flags_ = f; }
    bool lockPosition = false;
    bool isMTextAttribute() const { return mtext_ != nullptr; }
    // The multiline text of a multiline attribute (null otherwise).
    const MText* getMTextAttribute() const { return mtext_.get(); }
    Status setMTextAttribute(const MText* mt);
    // Multiline attributes: contents with their format codes; others: the text.
    std::wstring mtextContentsOrText() const;
    // Takes tag, flags, text and geometry from a definition placed by the transform.
    Status setAttributeFromBlock(const AttributeDefinition* def, const Matrix3d& blockTransform);
    DbObject* clone() const override;

protected:
    Status subGetGeomExtents(Extents3d& ext) const override;
    Status subTransformBy(const Matrix3d& m) override;
    bool subWorldDraw(DrawContext& ctx) const override;

private:
    std::wstring tag_;
    int flags_ = 0;
    std::unique_ptr<MText> mtext_;
};


} // namespace cad
