/*
 * Loads the built-in texts into a string table and looks them up through the current application.
 */
#include "app/AppStrings.h"

#include "app/TolbraneApp.h"
#include "app/internal/AppStringsTable.h"

#include "toolkit/qvStringTable.h"

void FillAppStrings(qvStringTable& table) {
    for (int i = 0; i < app::detail::kAppStringCount; ++i)
        table.AddText(app::detail::kAppStrings[i].number, app::detail::kAppStrings[i].text);
}

const char* GetAppString(int32_t n) {
    TolbraneApp* app = GetApp();
    if (app == nullptr || app->GetStringTable() == nullptr) return nullptr;
    // The null default lets callers substitute their own words.
    return app->GetStringTable()->FindText(n, nullptr);
}
