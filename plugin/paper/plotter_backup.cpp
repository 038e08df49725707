#include "paper/plotter_backup.h"

class Plotter_Backup Plotter_Backup;
