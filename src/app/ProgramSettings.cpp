#include "app/ProgramSettings.h"

ProgramSettings& GetProgramSettings() {
    static ProgramSettings settings;
    return settings;
}
