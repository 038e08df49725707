#pragma once
// Helpers shared by the sources of the plot side (not installed).

#include <string>
#include <vector>

namespace cad::plot {

// The folders of a ";"-separated list (blanks and trailing backslashes dropped).
std::vector<std::wstring> splitFolders(const std::wstring& list);
// The folders of one of the host's environment values (PrinterConfigDir, PrinterDescDir,
// PrinterStyleSheetDir); the profile's own folder when the value is missing.
std::vector<std::wstring> hostFolderList(const wchar_t* envName);
std::wstring lower(const std::wstring& s);
std::wstring baseName(const std::wstring& path);
// The names of the devices, in the validator's order.
std::vector<std::wstring> deviceNames();
// The names of the plot-style tables of the drawing's mode (.ctb, or .stb with PSTYLEMODE 0).
std::vector<std::wstring> styleSheetNames();
// Writes the host's message that a plot asked for was stopped before it wrote anything (the
// device cannot be used) and tells the plot-outcome listener, the target being the device.
void stoppedPlot(const std::wstring& device, const std::wstring& message);
// Tells the plot-use listener that the plot machinery is put to use.
void notePlotUse();

} // namespace cad::plot
