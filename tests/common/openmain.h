#pragma once

#include "ui/frmMain.h"

#include <QTest>

#include <memory>

// The main window as the program opens it, loaded from the test's profile,
// shown and active.
inline std::unique_ptr<frmMain> openMain()
{
    auto main = std::make_unique<frmMain>();
    main->Form_Load();
    main->show();
    if (!QTest::qWaitForWindowActive(main.get()))
        qWarning("main window not active");
    return main;
}
