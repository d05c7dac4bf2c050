#pragma once

#include "model/AppState.h"
#include "platform/prefs/Preferences.h"
#include "search/SearchState.h"
#include "search/ui/AdvancedSearchSheet.h"

#include "SearchTestSupport.h"
#include "support/TempDir.h"

#include <QDialog>
#include <QFileDialog>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace SheetTest {

using SearchTest::rule;

inline SearchQuery completeQuery()
{
    return SearchQuery { true, { rule(SearchField::iso, SearchOp::gte, QStringLiteral("3200")) } };
}

// The state, its store and the dialog the sheet opens in, as the main window presents it. The
// folder chooser answers through `answer`: a path to accept, nothing to cancel.
struct SheetSession
{
    TempDir dir;
    Preferences preferences { dir.filePath("settings.json") };
    AppState state { preferences };
    QDialog dialog;
    AdvancedSearchSheet *sheet = nullptr;
    int choosers = 0;
    QString chooserAcceptLabel;
    std::optional<QString> answer;

    SheetSession()
    {
        AdvancedSearchSheet::setChooserRunnerForTesting([this](QFileDialog &chooser) {
            ++choosers;
            chooserAcceptLabel = chooser.labelText(QFileDialog::Accept);
            EXPECT_EQ(chooser.fileMode(), QFileDialog::Directory);
            if (answer) {
                chooser.setDirectory(*answer);
                chooser.selectFile(*answer);
                // QFileDialog's own check of the answer, reached through the dialog.
                static_cast<QDialog &>(chooser).accept();
            } else {
                chooser.reject();
            }
        });
        QObject::connect(
            &dialog, &QDialog::finished, &state, [this] { state.setActiveSheet(std::nullopt); });
    }

    ~SheetSession() { AdvancedSearchSheet::setChooserRunnerForTesting({}); }

    // Opens the sheet the way the openers do.
    AdvancedSearchSheet &open(bool show = false)
    {
        state.search().openAdvancedSearch();
        delete sheet;
        sheet = new AdvancedSearchSheet(state, dialog);
        if (show) {
            dialog.show();
            (void)QTest::qWaitForWindowExposed(&dialog, 2000);
        }
        return *sheet;
    }
};

} // namespace SheetTest
