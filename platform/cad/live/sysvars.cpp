// System variables and environment values.
#include "cad/sysvars.h"

#include "cad/commands.h"
#include "cad/document.h"
#include "cad/editor.h"
#include "cad/host.h"
#include "cad/layout.h"
#include "cad/symbol_tables.h"
#include "live.h"
#include "os/environment.h"
#include "os/path.h"
#include "os/registry.h"

#include <cmath>
#include <map>

namespace cad {

// Keeps a table of named system variables, each with a kind, an integer range, a read-only flag
// and get/set callbacks, and sends the public getVar and setVar calls through it. Application
// variables live in a process-wide VarState map that is filled with defaults on first use.
// Constants compute their value on each read. Document variables read the current document through
// the editor and its database, and TILEMODE, CVPORT, CTAB and CLAYER also write it. setVar
// normalizes the name, checks kind and range, then brackets the setter with will-change and
// changed notifications, while environment values are plain strings under the user's profile key
// in the registry.
std::wstring VarValue::display() const {
    switch (kind) {
    case VarKind::int16:
        return std::to_wstring(integer);
    case VarKind::real:
        return live::formatReal(real);
    case VarKind::text:
        return text;
    case VarKind::point2d:
        return live::formatPoint(point);
    case VarKind::point3d:
        return live::formatPoint(point, true);
    }
    return {};
}

namespace {

// Describes one variable; minValue and maxValue are checked by setVar only for int16 values, and a
// definition without set is treated as read-only even when readOnly is false.
struct VarDef {
    VarKind kind = VarKind::int16;
    bool readOnly = false;
    int minValue = 0;
    int maxValue = 32767;
    // Document variables read and write the current document; others keep a value here.
    std::function<Status(VarValue&)> get;
    std::function<Status(const VarValue&)> set;
};

// Backing store for application variables plus the screen size behind SCREENSIZE and the
// plot-stamp flag; setAppDefaults resets all of it.
struct VarState {
    std::map<std::wstring, VarValue> appValues;
    int screenWidth = 1920;
    int screenHeight = 1080;
    bool plotStamp = false;
};

VarState& vars() {
    // Heap-allocated on first call and never freed, so the returned reference stays valid for the
    // rest of the process.
    static auto* s = new VarState;
    return *s;
}

void setAppDefaults() {
    auto& v = vars().appValues;
    // Clearing discards every value written through setVar before the defaults are put back.
    v.clear();
    v[L"CMDECHO"] = VarValue::ofInt(1);
    v[L"FILEDIA"] = VarValue::ofInt(1);
    v[L"PICKBOX"] = VarValue::ofInt(3);
    v[L"MENUBAR"] = VarValue::ofInt(0);
    v[L"WSCURRENT"] = VarValue::ofText(L"草图与注释");
    v[L"BACKGROUNDPLOT"] = VarValue::ofInt(2);
    v[L"PDFSHX"] = VarValue::ofInt(1);
    v[L"EPDFSHX"] = VarValue::ofInt(1);
    v[L"UCSFOLLOW"] = VarValue::ofInt(0);
    v[L"IMAGEFRAME"] = VarValue::ofInt(1);
    vars().screenWidth = 1920;
    vars().screenHeight = 1080;
    vars().plotStamp = false;
}

Document* curDoc() {
    return docManager().curDocument();
}

// Fills doc with the current document, or returns notApplicable when there is none; document
// getters and setters here return that status unchanged.
Status needDoc(Document*& doc) {
    doc = curDoc();
    return doc ? Status::ok : Status::notApplicable;
}

// Reads a document value through a function of the document.
VarDef docVar(VarKind kind, std::function<VarValue(Document*)> get) {
    VarDef d;
    d.kind = kind;
    // Starts read-only; TILEMODE, CVPORT, CTAB and CLAYER clear this flag and add a setter after
    // creation.
    d.readOnly = true;
    d.get = [get](VarValue& out) {
        Document* doc = nullptr;
        if (Status s = needDoc(doc); s != Status::ok) return s;
        out = get(doc);
        return Status::ok;
    };
    return d;
}

Point3d toUcs(Document* doc, const Point3d& world) {
    Point3d p;
    // doc is not used; the point goes from WCS to UCS through the editor, with false here where
    // vecToUcs passes true.
    editor().trans(world, CoordSys::wcs, CoordSys::ucs, false, p);
    (void)doc;
    return p;
}

Vector3d vecToUcs(const Vector3d& v) {
    Point3d p;
    editor().trans(Point3d(v.x, v.y, v.z), CoordSys::wcs, CoordSys::ucs, true, p);
    return {p.x, p.y, p.z};
}

ViewData currentView() {
    ViewData v;
    editor().getCurrentView(v);
    return v;
}

std::wstring withBackslash(std::wstring s) {
    if (!s.empty() && s.back() != L'\\') s += L'\\';
    return s;
}

std::wstring layoutName(ObjectId id) {
    ObjectPtr<Layout> l(id, OpenMode::forRead);
    // Gives empty text when the layout cannot be opened.
    return l ? l->getLayoutName() : std::wstring();
}

Status setTilemodeVar(int v) {
    Document* doc = nullptr;
    if (Status s = needDoc(doc); s != Status::ok) return s;
    Database* db = doc->database();
    std::vector<ObjectId> layouts = db->layoutIds();
    ObjectId target;
    // For 1 the model layout is taken, the last one if several; for 0 the first paper layout in
    // layoutIds order. setVar has already limited v to 0 or 1.
    for (ObjectId id : layouts) {
        ObjectPtr<Layout> l(id, OpenMode::forRead);
        if (!l) continue;
        if (v == 1 && l->isModelLayout()) target = id;
        if (v == 0 && !l->isModelLayout() && target.isNull()) target = id;
    }
    // Without a matching layout, such as 0 with only a model layout, nothing changes.
    if (target.isNull()) return Status::invalidInput;
    Status s = db->setCurrentLayoutId(target);
    // After a successful switch CVPORT becomes 2 in model space and 1 in paper space, matching
    // what the CVPORT setter accepts.
    if (s == Status::ok) live::setCvport(doc, v == 1 ? 2 : 1);
    return s;
}

const std::map<std::wstring, VarDef>& defs() {
    // Built once on first call and never freed; later calls return the same map.
    static auto* table = [] {
        auto* t = new std::map<std::wstring, VarDef>;
        auto& m = *t;
        // Registers a writable variable stored in vars().appValues under its own name; the getter
        // uses operator[], so a name missing from the defaults reads as a default-constructed
        // VarValue.
        auto app = [&](const wchar_t* name, VarKind kind, int mn = 0, int mx = 32767) {
            VarDef d;
            d.kind = kind;
            d.minValue = mn;
            d.maxValue = mx;
            std::wstring key = name;
            d.get = [key](VarValue& out) {
                out = vars().appValues[key];
                return Status::ok;
            };
            d.set = [key](const VarValue& in) {
                vars().appValues[key] = in;
                return Status::ok;
            };
            m[key] = d;
        };
        // Each name here needs a matching entry in setAppDefaults to read back a value of its
        // declared kind.
        app(L"CMDECHO", VarKind::int16, 0, 1);
        app(L"FILEDIA", VarKind::int16, 0, 1);
        app(L"PICKBOX", VarKind::int16, 0, 50);
        app(L"MENUBAR", VarKind::int16, 0, 1);
        app(L"WSCURRENT", VarKind::text);
        app(L"BACKGROUNDPLOT", VarKind::int16, 0, 3);
        app(L"PDFSHX", VarKind::int16, 0, 1);
        app(L"EPDFSHX", VarKind::int16, 0, 1);
        app(L"UCSFOLLOW", VarKind::int16, 0, 1);
        app(L"IMAGEFRAME", VarKind::int16, 0, 2);

        // Registers a read-only variable recomputed on every read, needing no open document.
        auto constant = [&](const wchar_t* name, VarKind kind, std::function<VarValue()> get) {
            VarDef d;
            d.kind = kind;
            d.readOnly = true;
            d.get = [get](VarValue& out) {
                out = get();
                return Status::ok;
            };
            m[name] = d;
        };
        constant(L"ACADVER", VarKind::text, [] { return VarValue::ofText(L"25.0s (LMS Tech)"); });
        constant(L"LOCALROOTPREFIX", VarKind::text,
                 [] { return VarValue::ofText(withBackslash(hostFolders().localRoot)); });
        constant(L"ROAMABLEROOTPREFIX", VarKind::text,
                 [] { return VarValue::ofText(withBackslash(hostFolders().roamableRoot)); });
        // Reported as a 2D point of width and height from the last setScreenSize, 1920,1080 after
        // defaults.
        constant(L"SCREENSIZE", VarKind::point2d, [] {
            return VarValue::ofPoint(Point3d(vars().screenWidth, vars().screenHeight, 0), false);
        });
        constant(L"CMDNAMES", VarKind::text,
                 [] { return VarValue::ofText(live::upper(activeCommandName())); });

        m[L"DWGNAME"] = docVar(VarKind::text, [](Document* d) { return VarValue::ofText(d->docTitle()); });
        // Keeps the folder part with its trailing backslash, so C:\A\b.dwg gives C:\A\; a name
        // without a backslash falls back to the personal folder.
        m[L"DWGPREFIX"] = docVar(VarKind::text, [](Document* d) {
            std::wstring f = d->fileName();
            auto pos = f.find_last_of(L'\\');
            if (pos != std::wstring::npos) return VarValue::ofText(f.substr(0, pos + 1));
            std::wstring personal;
            os::specialFolder(os::SpecialFolder::personal, personal);
            return VarValue::ofText(withBackslash(personal));
        });
        m[L"DWGTITLED"] = docVar(VarKind::int16,
                                 [](Document* d) { return VarValue::ofInt(d->fileName().empty() ? 0 : 1); });
        m[L"DBMOD"] = docVar(VarKind::int16, [](Document* d) { return VarValue::ofInt(d->dbmod()); });
        m[L"WORLDUCS"] = docVar(VarKind::int16, [](Document* d) {
            // 1 only when the UCS matrix is the identity within 1e-12.
            return VarValue::ofInt(d->impl()->ucs.isIdentity(1e-12) ? 1 : 0);
        });
        m[L"UCSORG"] = docVar(VarKind::point3d, [](Document* d) {
            Vector3d t = d->impl()->ucs.translationPart();
            return VarValue::ofPoint(Point3d(t.x, t.y, t.z));
        });
        m[L"UCSXDIR"] = docVar(VarKind::point3d, [](Document* d) {
            Vector3d x = d->impl()->ucs.xAxis().normal();
            return VarValue::ofPoint(Point3d(x.x, x.y, x.z));
        });
        m[L"UCSYDIR"] = docVar(VarKind::point3d, [](Document* d) {
            Vector3d y = d->impl()->ucs.yAxis().normal();
            return VarValue::ofPoint(Point3d(y.x, y.y, y.z));
        });
        // The view center is taken in display coordinates at z 0, converted to world, then to UCS.
        m[L"VIEWCTR"] = docVar(VarKind::point3d, [](Document*) {
            ViewData v = currentView();
            Point3d w, u;
            editor().trans(Point3d(v.center.x, v.center.y, 0), CoordSys::dcs, CoordSys::wcs, false, w);
            editor().trans(w, CoordSys::wcs, CoordSys::ucs, false, u);
            return VarValue::ofPoint(u);
        });
        m[L"VIEWSIZE"] =
            docVar(VarKind::real, [](Document*) { return VarValue::ofReal(currentView().height); });
        m[L"VIEWDIR"] = docVar(VarKind::point3d, [](Document*) {
            Vector3d d = vecToUcs(currentView().viewDirection);
            return VarValue::ofPoint(Point3d(d.x, d.y, d.z));
        });
        m[L"TARGET"] = docVar(VarKind::point3d,
                              [](Document* d) { return VarValue::ofPoint(toUcs(d, currentView().target)); });
        m[L"VIEWTWIST"] =
            docVar(VarKind::real, [](Document*) { return VarValue::ofReal(currentView().viewTwist); });
        m[L"VIEWMODE"] =
            docVar(VarKind::int16, [](Document*) { return VarValue::ofInt(currentView().viewMode); });
        m[L"LENSLENGTH"] =
            docVar(VarKind::real, [](Document*) { return VarValue::ofReal(currentView().lensLength); });
        m[L"FRONTZ"] =
            docVar(VarKind::real, [](Document*) { return VarValue::ofReal(currentView().frontClip); });
        m[L"BACKZ"] =
            docVar(VarKind::real, [](Document*) { return VarValue::ofReal(currentView().backClip); });
        // Falls back to 1 when the header has no $PSTYLEMODE entry.
        m[L"PSTYLEMODE"] = docVar(VarKind::int16, [](Document* d) {
            const HeaderValue* h = d->database()->headerVar(L"$PSTYLEMODE");
            return VarValue::ofInt(h ? int(h->integer) : 1);
        });
        m[L"EXTMIN"] =
            docVar(VarKind::point3d, [](Document* d) { return VarValue::ofPoint(d->database()->extmin()); });
        m[L"EXTMAX"] =
            docVar(VarKind::point3d, [](Document* d) { return VarValue::ofPoint(d->database()->extmax()); });

        VarDef tile =
            docVar(VarKind::int16, [](Document* d) { return VarValue::ofInt(d->database()->tilemode()); });
        // Writing TILEMODE switches the current layout instead of storing the value; the range
        // becomes 0..1.
        tile.readOnly = false;
        tile.maxValue = 1;
        tile.set = [](const VarValue& v) { return setTilemodeVar(v.integer); };
        m[L"TILEMODE"] = tile;

        VarDef cv = docVar(VarKind::int16, [](Document* d) { return VarValue::ofInt(live::cvport(d)); });
        cv.readOnly = false;
        cv.minValue = 1;
        cv.set = [](const VarValue& v) {
            Document* doc = nullptr;
            if (Status s = needDoc(doc); s != Status::ok) return s;
            // In model space viewport numbers below 2 fail; in paper space any value from 1 to
            // 32767 is passed on.
            if (doc->database()->tilemode() == 1 && v.integer < 2) return Status::invalidInput;
            live::setCvport(doc, v.integer);
            return Status::ok;
        };
        m[L"CVPORT"] = cv;

        VarDef ctab = docVar(VarKind::text, [](Document* d) {
            return VarValue::ofText(layoutName(d->database()->currentLayoutId()));
        });
        ctab.readOnly = false;
        ctab.set = [](const VarValue& v) {
            Document* doc = nullptr;
            if (Status s = needDoc(doc); s != Status::ok) return s;
            // Unknown layout names fail with invalidInput before anything changes.
            ObjectId id = doc->database()->findLayoutNamed(v.text);
            if (id.isNull()) return Status::invalidInput;
            Status s = doc->database()->setCurrentLayoutId(id);
            // CVPORT follows the tilemode read after the switch, as in setTilemodeVar.
            if (s == Status::ok) live::setCvport(doc, doc->database()->tilemode() == 1 ? 2 : 1);
            return s;
        };
        m[L"CTAB"] = ctab;

        VarDef clayer = docVar(VarKind::text, [](Document* d) {
            ObjectPtr<LayerTableRecord> l(d->database()->clayer(), OpenMode::forRead);
            // Reads as layer 0 when the current layer record cannot be opened.
            return VarValue::ofText(l ? l->getName() : std::wstring(L"0"));
        });
        clayer.readOnly = false;
        clayer.set = [](const VarValue& v) {
            Document* doc = nullptr;
            if (Status s = needDoc(doc); s != Status::ok) return s;
            // An unknown layer name fails; no layer is created.
            ObjectId id = doc->database()->layerId(v.text);
            if (id.isNull()) return Status::invalidInput;
            return doc->database()->setClayer(id);
        };
        m[L"CLAYER"] = clayer;
        return t;
    }();
    return *table;
}

const VarDef* findDef(const std::wstring& name, std::wstring& key) {
    // Trims and uppercases, so " cmdecho " finds CMDECHO; key returns that normalized name for the
    // change notifications.
    key = live::upper(live::trim(name));
    auto it = defs().find(key);
    return it == defs().end() ? nullptr : &it->second;
}

bool ensureDefaults() {
    // Applies defaults only once per process; resetSysVars calls setAppDefaults again directly.
    static bool done = [] {
        setAppDefaults();
        return true;
    }();
    return done;
}

} // namespace

Status getVar(const std::wstring& name, VarValue& value) {
    ensureDefaults();
    std::wstring key;
    const VarDef* d = findDef(name, key);
    if (!d) return Status::keyNotFound;
    // Document variables fail here with notApplicable when no document is open.
    return d->get(value);
}

Status setVar(const std::wstring& name, const VarValue& value) {
    ensureDefaults();
    std::wstring key;
    const VarDef* d = findDef(name, key);
    if (!d) return Status::keyNotFound;
    if (d->readOnly || !d->set) return Status::notApplicable;
    VarValue v = value;
    // An int given to a real variable is converted, e.g. 5 becomes 5.0, and a 2D point given to a
    // 3D variable is relabeled, keeping the z it already holds.
    if (d->kind == VarKind::real && v.kind == VarKind::int16) v = VarValue::ofReal(v.integer);
    if (d->kind == VarKind::point3d && v.kind == VarKind::point2d) v.kind = VarKind::point3d;
    if (v.kind != d->kind) return Status::invalidInput;
    // Only int16 values are range-checked; PICKBOX 60 fails against 0..50 before any notification.
    if (v.kind == VarKind::int16 && (v.integer < d->minValue || v.integer > d->maxValue))
        return Status::invalidInput;
    // Listeners hear of the change before it and are then told whether the setter succeeded, even
    // on failure.
    live::notifySysVarWillChange(key);
    Status s = d->set(v);
    live::notifySysVarChanged(key, s == Status::ok);
    return s;
}

namespace {

// Reads a variable and takes its value as the caller's type; invalidInput for another kind.
template <class T, class Take> Status getAs(const std::wstring& name, T& value, Take take) {
    VarValue v;
    if (Status s = getVar(name, v); s != Status::ok) return s;
    return take(v, value) ? Status::ok : Status::invalidInput;
}

} // namespace

Status getVar(const std::wstring& name, int& value) {
    return getAs(name, value, [](const VarValue& v, int& out) {
        if (v.kind != VarKind::int16) return false;
        out = v.integer;
        return true;
    });
}

Status getVar(const std::wstring& name, double& value) {
    // Also accepts int16 values, so CMDECHO 1 reads as 1.0.
    return getAs(name, value, [](const VarValue& v, double& out) {
        if (v.kind != VarKind::int16 && v.kind != VarKind::real) return false;
        out = v.kind == VarKind::int16 ? double(v.integer) : v.real;
        return true;
    });
}

Status getVar(const std::wstring& name, std::wstring& value) {
    return getAs(name, value, [](const VarValue& v, std::wstring& out) {
        if (v.kind != VarKind::text) return false;
        out = v.text;
        return true;
    });
}

Status getVar(const std::wstring& name, Point3d& value) {
    return getAs(name, value, [](const VarValue& v, Point3d& out) {
        if (v.kind != VarKind::point2d && v.kind != VarKind::point3d) return false;
        // A 2D point comes back with whatever z it holds.
        out = v.point;
        return true;
    });
}

Status setVar(const std::wstring& name, int value) {
    return setVar(name, VarValue::ofInt(value));
}
// A double always goes in as real, so an int16 variable rejects it even when whole:
// setVar(L"CMDECHO", 1.0) gives invalidInput.
Status setVar(const std::wstring& name, double value) {
    return setVar(name, VarValue::ofReal(value));
}
Status setVar(const std::wstring& name, const std::wstring& value) {
    return setVar(name, VarValue::ofText(value));
}

bool isSysVar(const std::wstring& name) {
    std::wstring key;
    return findDef(name, key) != nullptr;
}

bool isReadOnlySysVar(const std::wstring& name) {
    std::wstring key;
    const VarDef* d = findDef(name, key);
    // False for unknown names.
    return d && (d->readOnly || !d->set);
}

Status getEnv(const std::wstring& name, std::wstring& value) {
    os::RegKey key;
    // Reads the General subkey of the host profile under the current user; a missing key or value
    // gives keyNotFound.
    if (os::regOpenKey(os::RegRoot::currentUser, std::wstring(kHostProfileKey) + L"\\General",
                       os::RegAccess::read, key) != os::Status::ok)
        return Status::keyNotFound;
    os::RegValue v;
    if (os::regQueryValue(key, name, v) != os::Status::ok) return Status::keyNotFound;
    // DWORD values come back as decimal text; other types give the value's text field.
    value = v.type == os::RegType::dword ? std::to_wstring(v.number) : v.text;
    return Status::ok;
}

Status setEnv(const std::wstring& name, const std::wstring& value) {
    if (name.empty()) return Status::invalidInput;
    os::RegKey key;
    // Creates the key when absent and writes the value as a string; any registry failure maps to
    // fileError.
    if (os::regCreateKey(os::RegRoot::currentUser, std::wstring(kHostProfileKey) + L"\\General", key) !=
        os::Status::ok)
        return Status::fileError;
    return os::regSetString(key, name, value) == os::Status::ok ? Status::ok : Status::fileError;
}

void setScreenSize(int width, int height) {
    // Not range-checked; resetSysVars puts back 1920 by 1080.
    vars().screenWidth = width;
    vars().screenHeight = height;
}

bool plotStampOn() {
    return vars().plotStamp;
}

namespace live {

void setPlotStamp(bool on) {
    vars().plotStamp = on;
}

void resetSysVars() {
    // Running the one-time defaults first keeps a later getVar or setVar from applying them again
    // and wiping values set after this reset.
    ensureDefaults();
    setAppDefaults();
}

} // namespace live
} // namespace cad
