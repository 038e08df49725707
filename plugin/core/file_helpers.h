// Path, file and file-dialog helpers shared by every subsystem of the plug-in.
//
// Paths are Windows paths. No routine raises an error to its caller: failures
// show as false or as an unchanged state; only File_CheckExists with its
// report flag shows a message.
#pragma once

#include "ui/common_dialogs.h"
#include "ui/wnd.h"

#include <string>
#include <vector>

// ---- dialogs --------------------------------------------------------------
// The file dialogs remember the folder of the last file chosen in
// App_LastFileFolder, the folder browser the last folder in
// App_LastPickedFolder (both in core/app_folders.h).

// The folder browser (new style, edit box, validation, file-system folders
// only) with title as its caption, starting with App_LastPickedFolder
// selected. On a chosen folder: folder and App_LastPickedFolder receive its
// path, true. Otherwise false and nothing changes.
bool File_PickFolder(ui::Wnd* owner, const std::wstring& title, std::wstring& folder);

// The folder browser's start-up callback: selects the folder whose path data
// points at when the browser is initialised.
int File_BrowseCallback(ui::Hwnd browser, unsigned msg, ui::LParam lp, ui::LParam data);

// The open-file dialog for files of the extension, starting in
// App_LastFileFolder. On a chosen file: path receives it and
// App_LastFileFolder its folder with the trailing backslash, true.
bool File_AskOpenPath(const std::wstring& title, const std::wstring& extension, std::wstring& path);

// As File_AskOpenPath, but starting in the folder of the given path; on a
// chosen file the path is replaced. App_LastFileFolder is not touched.
bool File_AskOpenPathAt(const std::wstring& title, const std::wstring& extension, std::wstring& path);

// The save form of the file dialog, proposing defaultName in
// App_LastFileFolder. On a chosen path: path receives it and
// App_LastFileFolder its folder with the trailing backslash, true.
bool File_AskSavePath(const std::wstring& title, const std::wstring& defaultName,
                      const std::wstring& extension, std::wstring& path);

// The save form proposing the given path; on a chosen path the path is
// replaced. App_LastFileFolder is not touched.
bool File_AskSavePathAt(const std::wstring& title, std::wstring& path, const std::wstring& extension);

// ---- names and tests ------------------------------------------------------

// prefix followed by the local time as yyMMddHHmmss ("BP250304050607").
std::wstring File_MakeTimestampName(const std::wstring& prefix);

// Kind of the first directory entry a search for the path finds (wildcards
// allowed in the last component): 0 nothing, 1 a file, 2 a folder.
int File_GetPathKind(const std::wstring& path);

// True when the path exists. Otherwise false; with report, the user is also
// told in a message box that the file is missing and how to restore it.
bool File_CheckExists(const std::wstring& path, bool report);

// ---- changing files -------------------------------------------------------

// Removes the read-only attribute of the file when it carries it.
void File_ClearReadOnly(const std::wstring& path);

// Deletes the file (read-only or not); true when nothing exists at the path
// afterwards, also when nothing was there.
bool File_DeleteFile(const std::wstring& path);

// Deletes every plain file directly in the folder; subfolders and their
// contents stay. A folder that cannot be searched is left alone.
void File_DeleteFolderFiles(const std::wstring& folder);

// Deletes every file called fileName (without regard to case) in every
// subfolder of the folder, at any depth, and in the folder itself only when
// includeTop is set. Folders that the listing reports as links are not
// entered, so the walk does not leave the folder it was given.
void File_DeleteNamedFiles(const std::wstring& folder, const std::wstring& fileName, bool includeTop);

// Moves the file to the new name after clearing its read-only attribute; true
// when the new path then is a file, false when the move is refused.
bool File_RenameFile(const std::wstring& oldPath, const std::wstring& newPath);

// Appends folder + "\" + name for every file of the folder in listing order;
// with recurse, each subfolder's files follow at the subfolder's place. The
// list is not emptied first.
void File_ListFiles(const std::wstring& folder, std::vector<std::wstring>& list, bool recurse);

// Stores text at index, growing the list when the index is beyond its end. A
// negative index changes nothing.
void File_SetStringAt(std::vector<std::wstring>& list, int index, const std::wstring& text);

// ---- folder lists of the host (";"-separated) -----------------------------

// Removes one final backslash, unless it is the path's first character.
void File_RemoveTrailingSlash(std::wstring& path);

// Lower-cases the list and replaces "%localrootfolder%" and
// "%roamablerootfolder%" (with or without a backslash after them) by
// App_LocalRootPrefix + "\" and App_RoamableRootPrefix + "\".
void File_ExpandRootFolders(std::wstring& list);

// Rebuilds the list from its non-empty elements that exist on disk, each
// without one trailing backslash, joined by ";". True when it is not empty.
bool File_KeepExistingPaths(std::wstring& list);
