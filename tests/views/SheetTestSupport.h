#pragma once

#include "support/FixtureMaker.h"
#include "support/TempDir.h"

#include "app/KavloStyle.h"
#include "model/SheetKind.h"
#include "imaging/ImagePipeline.h"
#include "marks/FlushMarkWrites.h"
#include "model/AppState.h"
#include "model/BackgroundTask.h"
#include "model/Photo.h"
#include "platform/keychain/Keychain.h"
#include "platform/prefs/Preferences.h"
#include "views/window/SheetRouter.h"

#include <QApplication>
#include <QDialog>
#include <QPalette>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QUrl>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

// The sheets of the main window as the application shows them: the application's style and
// palette, a folder of three real photos all selected, and each sheet made by the main window's
// router inside a window-modal dialog over a main window of its own.
class SheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedStyle = QApplication::style()->name();
        m_savedPalette = QApplication::palette();
        KavloStyle::apply(*qApp);
        // Upload passwords stay in memory.
        Keychain::setStore(std::make_shared<MemoryKeychainStore>());
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.json")));
        m_state = std::make_unique<AppState>(*m_prefs);
        // The map asks an empty folder for its tiles, never a public server.
        Preferences::shared().setValue(QStringLiteral("geo.tileURL"),
            QString(
                QUrl::fromLocalFile(m_dir.path()).toString() + QStringLiteral("/{z}/{x}/{y}.png")));
        m_folder = m_dir.mkdir(QStringLiteral("Boda"));
        for (const QString &name :
            { QStringLiteral("A.jpg"), QStringLiteral("B.jpg"), QStringLiteral("C.jpg") }) {
            FixtureMaker::JpegOptions options;
            options.size = QSize(120, 80);
            ASSERT_TRUE(FixtureMaker::writeJpeg(m_folder + QLatin1Char('/') + name, options));
        }
        QSignalSpy loaded(m_state.get(), &AppState::folderLoaded);
        m_state->goToFolder(m_folder, false, false);
        ASSERT_TRUE(loaded.wait(60000));
        QSet<QUuid> all;
        for (const std::shared_ptr<Photo> &photo : m_state->visible())
            all.insert(photo->id());
        m_state->setSelection(all);
        m_window.resize(1600, 1000);
        m_window.show();
    }

    void TearDown() override
    {
        closeSheet();
        BackgroundTask::utility().waitForDone(60000);
        m_state.reset();
        flushMarkWrites();
        ImagePipeline::shared().purge();
        Preferences::shared().setValue(QStringLiteral("geo.tileURL"), QVariant());
        QApplication::setStyle(QStyleFactory::create(m_savedStyle));
        QApplication::setPalette(m_savedPalette);
    }

    // Shows the sheet of `kind` as the main window does and returns its view.
    QWidget *openSheet(SheetKind kind)
    {
        closeSheet();
        m_state->setActiveSheet(kind);
        m_dialog = std::make_unique<QDialog>(&m_window);
        m_dialog->setWindowModality(Qt::WindowModal);
        auto *layout = new QVBoxLayout(m_dialog.get());
        layout->setContentsMargins(0, 0, 0, 0);
        QWidget *sheet = SheetRouter::makeSheet(kind, *m_state, *m_dialog);
        layout->addWidget(sheet);
        m_dialog->show();
        QApplication::processEvents();
        return sheet;
    }

    void closeSheet()
    {
        if (!m_dialog)
            return;
        m_dialog->close();
        m_dialog.reset();
        if (m_state)
            m_state->setActiveSheet(std::nullopt);
    }

    TempDir m_dir;
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<AppState> m_state;
    QString m_folder;
    QWidget m_window;
    std::unique_ptr<QDialog> m_dialog;
    QString m_savedStyle;
    QPalette m_savedPalette;
};
