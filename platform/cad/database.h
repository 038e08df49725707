#pragma once
// The drawing database: its objects by id and handle, open and close, the
// symbol tables, the named-objects dictionary, layouts, header variables,
// reactors, and the operations that move entities between databases (write
// out a set of entities, insert a drawing as a block).

#include "cad/db_object.h"
#include "cad/geometry.h"
#include "cad/raw_group.h"
#include "cad/resbuf.h"
#include "cad/status.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace cad {

class BlockTable;
class LayerTable;
class LinetypeTable;
class TextStyleTable;
class ViewTable;
class ViewportTable;
class RegAppTable;
class DimStyleTable;
class UcsTable;
class Dictionary;
class Entity;

// Notifications about a database's objects. objectAppended comes when an
// object joins the database (it is open for write then); objectErased and
// objectModified come when a write open that changed the object is closed.
class DatabaseReactor {
public:
    virtual ~DatabaseReactor() = default;
    virtual void objectAppended(const Database* db, const DbObject* obj);
    virtual void objectModified(const Database* db, const DbObject* obj);
    virtual void objectErased(const Database* db, const DbObject* obj, bool erased);
    // The database is being destroyed.
    virtual void goodbye(const Database* db);
};

// A header variable: the group code of its value decides its kind, as in
// the drawing file. Points keep their dimension (2D points have z = 0).
struct HeaderValue {
    int code = 0;
    std::wstring str;
    double real = 0.0;
    std::int64_t integer = 0;
    Point3d point;
    bool is3d = true;
};

// A class of the CLASSES section of a drawing file. A database read from a
// file keeps them in file order, and a save writes them back in that order.
struct FileClass {
    std::wstring dxfName, className, appName;
    int proxyFlags = 0;
    int wasProxy = 0; // 1 when the class was a proxy in the program that wrote the file
    bool isEntity = false;
};

// A section of a drawing file besides the standard six (header, classes,
// tables, blocks, entities, objects), such as the data of 3D solids
// ("ACDSDATA"): its groups after its name, kept as read and written back.
struct FileSection {
    std::wstring name;
    RawGroups groups;
};

// Drawing-file versions in the host's numbering (23 2000, 25 2004, 27 2007,
// 29 2010, 31 2013, 33 2018).
constexpr int kCurrentDrawingVersion = 33;
// Asks a save for the version the drawing was read in (a new drawing: the current one).
constexpr int kOwnDrawingVersion = 0;

class Database {
public:
    // A database with the host's default contents: layer "0", linetypes
    // ByBlock, ByLayer and Continuous, text style and dimension style
    // "Standard", application "ACAD", model space and one layout
    // ("Layout1"), the viewport "*ACTIVE", the named-objects dictionary
    // with its standard entries, and the default header variables.
    // With buildDefaultDrawing false the database is empty (a file reader fills it).
    explicit Database(bool buildDefaultDrawing = true);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    std::uint32_t serial() const { return serial_; }

    // ---- objects ----
    // A write open of an entity on a locked layer fails with onLockedLayer unless
    // openOnLockedLayer is set (the host's own reading, writing and cloning).
    Status openObject(DbObject*& obj, ObjectId id, OpenMode mode, bool openErased = false,
                      bool openOnLockedLayer = false);
    // The id of a handle (null when the database has no such object).
    ObjectId idFromHandle(Handle h) const;
    // Adds a new object with the owner given; it joins open for write.
    Status addObject(ObjectId& id, DbObject* obj, ObjectId owner);
    // Adds a new object under a handle the caller chooses (file reading); a
    // handle in use gives duplicateKey.
    Status addObjectWithHandle(ObjectId& id, DbObject* obj, ObjectId owner, Handle h);
    Handle handseed() const { return nextHandle_; }
    // Changes with every change to the database's objects (an object appended, a write open
    // closed, handles moved, contents swapped); never 0, and never the same in two databases.
    // What is worked out from the objects (a block's draw order) is kept while it stays.
    std::uint64_t changeStamp() const { return changeStamp_; }
    void noteChange();
    std::size_t objectCount() const { return slots_.size(); }
    // The bytes of the drawing file the database was read from (0 for a drawing made here):
    // with the object count, the measure of what the file itself holds that bounds the work
    // of drawing it (GenerationBudget).
    std::uint64_t fileBytes() const { return fileBytes_; }
    void setFileBytes(std::uint64_t bytes) { fileBytes_ = bytes; }
    // Puts `replacement` (an object in no database) in the place of an object of this
    // database and destroys that object: the id and handle that named it name the
    // replacement, which takes over its owner, extension dictionary, extended data and
    // erase state; the reactors hear objectModified. Fails (and destroys the replacement)
    // with wasOpenForRead or wasOpenForWrite while the object is open, alreadyInDb for a
    // replacement that is in a database.
    Status replaceObject(ObjectId id, std::unique_ptr<DbObject> replacement);
    // Gives these objects the handles first, first + 1, ... in order (a reader that
    // made objects before it knew every handle of the file); the handle seed then
    // follows the highest handle in use. Fails with duplicateKey, changing nothing,
    // when one of those handles names another object.
    Status moveHandles(const std::vector<ObjectId>& ids, Handle first);
    // Makes room for this many more objects (a reader that knows the size of a drawing).
    void reserveObjects(std::size_t count);
    // The object of a slot without opening (for readers that hold no open; internal).
    DbObject* peek(ObjectId id) const;
    Handle handleOfSlot(std::uint32_t slot) const { return slot < slots_.size() ? slots_[slot].handle : 0; }

    // ---- tables and dictionaries ----
    ObjectId blockTableId() const { return blockTable_; }
    ObjectId layerTableId() const { return layerTable_; }
    ObjectId linetypeTableId() const { return linetypeTable_; }
    ObjectId textStyleTableId() const { return textStyleTable_; }
    ObjectId viewTableId() const { return viewTable_; }
    ObjectId viewportTableId() const { return viewportTable_; }
    ObjectId regAppTableId() const { return regAppTable_; }
    ObjectId dimStyleTableId() const { return dimStyleTable_; }
    ObjectId ucsTableId() const { return ucsTable_; }
    ObjectId namedObjectsDictionaryId() const { return nod_; }
    Status getBlockTable(BlockTable*& t, OpenMode mode);
    Status getLayerTable(LayerTable*& t, OpenMode mode);
    Status getLinetypeTable(LinetypeTable*& t, OpenMode mode);
    Status getTextStyleTable(TextStyleTable*& t, OpenMode mode);
    Status getViewportTable(ViewportTable*& t, OpenMode mode);
    Status getDimStyleTable(DimStyleTable*& t, OpenMode mode);
    Status getNamedObjectsDictionary(Dictionary*& d, OpenMode mode);

    // Record ids by name (null when missing).
    ObjectId modelSpaceId() const;
    // The paper-space block of the layout that is current in paper space ("*Paper_Space").
    ObjectId paperSpaceId() const;
    ObjectId layerId(const std::wstring& name) const;
    ObjectId linetypeId(const std::wstring& name) const;
    ObjectId textStyleId(const std::wstring& name) const;
    ObjectId blockId(const std::wstring& name) const;
    ObjectId byLayerLinetype() const { return linetypeId(L"ByLayer"); }
    ObjectId byBlockLinetype() const { return linetypeId(L"ByBlock"); }
    ObjectId continuousLinetype() const { return linetypeId(L"Continuous"); }
    ObjectId layerZero() const { return layerId(L"0"); }

    // The layout dictionary ("ACAD_LAYOUT"; of entries that repeat the key,
    // the first dictionary that holds a layout, else the first dictionary)
    // and the image dictionary ("ACAD_IMAGE_DICT"; null when the drawing has none).
    ObjectId layoutDictionaryId() const;
    ObjectId imageDictionaryId() const;
    // Creates the image dictionary when missing.
    Status createImageDictionary(ObjectId& id);

    // ---- layouts ----
    // Layout ids in tab order (model first; equal tab orders keep dictionary order).
    std::vector<ObjectId> layoutIds() const;
    ObjectId findLayoutNamed(const std::wstring& name) const;
    // The layout that is current (CTAB); model when TILEMODE is 1.
    ObjectId currentLayoutId() const { return currentLayout_; }
    Status setCurrentLayoutId(ObjectId layoutId);
    // Creates a layout with its own paper-space block; the new layout is last in tab order.
    Status createLayout(const std::wstring& name, ObjectId& layoutId, ObjectId& blockId);

    // The active viewports: with model space current (TILEMODE 1) the viewport
    // records "*ACTIVE"; with a layout current the viewports of its paper
    // space that are on, in drawing order, the layout's overall paper-space
    // viewport included only when paperSpaceViewports is set.
    std::vector<ObjectId> getViewportArray(bool paperSpaceViewports = true) const;
    // The overall viewport of the current paper space: the viewport of its
    // block numbered 1 (null while the layout has none, as in a new drawing
    // whose layout was never shown).
    ObjectId paperSpaceVportId() const;

    // ---- header variables ----
    const HeaderValue* headerVar(const std::wstring& name) const;
    void setHeaderVar(const std::wstring& name, const HeaderValue& v);
    const std::map<std::wstring, HeaderValue>& headerVars() const { return header_; }
    double ltscale() const;
    Status setLtscale(double v);
    double celtscale() const;
    Status setCeltscale(double v);
    int measurement() const;
    Status setMeasurement(int v);
    Point3d insbase() const;
    Status setInsbase(const Point3d& p);
    Point3d extmin() const;
    Point3d extmax() const;
    Status setExtents(const Point3d& mn, const Point3d& mx);
    int tilemode() const;
    Status setTilemode(int v);
    ObjectId clayer() const;
    Status setClayer(ObjectId layerId);
    ObjectId textstyle() const;
    Status setTextstyle(ObjectId styleId);
    ObjectId celtype() const;
    int celweight() const;
    int cecolorIndex() const;
    // The recomputed extents of model space (or of the current paper space).
    Status updateExt(bool paperSpace = false);

    // ---- reactors and undo ----
    void addReactor(DatabaseReactor* r);
    void removeReactor(DatabaseReactor* r);
    bool undoRecording() const { return undoRecording_; }
    void disableUndoRecording(bool disable) { undoRecording_ = !disable; }

    // ---- moving entities between databases ----
    // Writes the entities (all of one block record) into a new database
    // whose insertion base is the base point; the entities keep their
    // coordinates and bring the records they use (layers, linetypes, styles,
    // blocks). Fails with invalidInput for an empty list.
    Status wblock(std::unique_ptr<Database>& out, const std::vector<ObjectId>& ids, const Point3d& basePoint);
    // Inserts the model space of another database as a new block definition
    // whose origin is that database's insertion base; records the source
    // uses are merged by name (existing ones are kept).
    Status insert(ObjectId& blockId, const std::wstring& blockName, Database* source,
                  bool preserveSource = true);

    // ---- linetypes ----
    // Loads a linetype from a .lin file (a Windows path, or a bare name looked
    // up in the support folders). Fails with keyNotFound when the file has
    // no such linetype, duplicateKey when the drawing has it already.
    Status loadLineTypeFile(const std::wstring& ltName, const std::wstring& fileName);
    // Folders searched for support files given by bare name (the host's support path).
    static std::vector<std::wstring>& supportFolders();

    // ---- files ----
    // Reads a drawing file (DXF) into this database, replacing its contents;
    // on failure the database is left as it was and message says why.
    Status readDxfFile(const std::wstring& path, std::wstring* message = nullptr);
    // Saves as DXF in the version given (kOwnDrawingVersion: the one it was read in).
    Status saveAs(const std::wstring& path, int versionCode = kOwnDrawingVersion,
                  std::wstring* message = nullptr);
    const std::wstring& filename() const { return fileName_; }
    void setFilename(const std::wstring& f) { fileName_ = f; }
    // The $ACADVER of the file last read ("AC1015", ...).
    const std::wstring& originalFileVersion() const { return fileVersion_; }
    void setOriginalFileVersion(const std::wstring& v) { fileVersion_ = v; }
    // The classes of the file last read, in file order.
    std::vector<FileClass>& fileClasses() { return fileClasses_; }
    const std::vector<FileClass>& fileClasses() const { return fileClasses_; }
    // The other sections of the file last read, in file order.
    std::vector<FileSection>& fileSections() { return fileSections_; }
    const std::vector<FileSection>& fileSections() const { return fileSections_; }

    // ---- internal: used by objects of this database ----
    void notifyAppended(DbObject* obj);
    void notifyClosed(DbObject* obj, bool eraseChanged, bool modified);
    // Sets the well-known ids after a file was read.
    void setTableIds(ObjectId blocks, ObjectId layers, ObjectId linetypes, ObjectId styles, ObjectId views,
                     ObjectId viewports, ObjectId apps, ObjectId dims, ObjectId ucs, ObjectId nod);
    // Exchanges the whole contents of two databases; the ids of each
    // database's objects follow their objects.
    void swapContents(Database& other);

private:
    struct Slot {
        std::unique_ptr<DbObject> obj;
        Handle handle = 0;
    };
    void buildDefaultDrawing();
    void setupDefaultHeader();

    std::uint32_t serial_ = 0;
    std::uint64_t fileBytes_ = 0;
    std::uint64_t changeStamp_ = 0;
    std::vector<Slot> slots_;
    std::unordered_map<Handle, std::uint32_t> byHandle_;
    Handle nextHandle_ = 1;
    ObjectId blockTable_, layerTable_, linetypeTable_, textStyleTable_, viewTable_, viewportTable_,
        regAppTable_, dimStyleTable_, ucsTable_, nod_;
    ObjectId currentLayout_;
    std::map<std::wstring, HeaderValue> header_;
    std::vector<DatabaseReactor*> reactors_;
    bool undoRecording_ = true;
    std::wstring fileName_;
    std::wstring fileVersion_;
    std::vector<FileClass> fileClasses_;
    std::vector<FileSection> fileSections_;
};

// The database of a serial (null when destroyed).
Database* databaseOfSerial(std::uint32_t serial);
// Every database that exists now, in order of creation.
std::vector<Database*> liveDatabases();

// The host's check before a write open (the documents' lock rule, cad/document.h); a
// status other than ok refuses the open with that status. Null: every write open may go on.
using WriteOpenCheck = Status (*)(const Database* db);
void setWriteOpenCheck(WriteOpenCheck check);

} // namespace cad
