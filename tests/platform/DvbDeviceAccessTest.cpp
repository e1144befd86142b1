// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DvbDeviceAccess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// A /dev/dvb-like tree with adapter 0's frontend as an ordinary file.
struct DeviceTree
{
    DeviceTree()
    {
        QDir(dir.path()).mkpath(QStringLiteral("adapter0"));
        QFile f(dir.path() + QStringLiteral("/adapter0/frontend0"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    }
    void setMode(QFile::Permissions p)
    {
        EXPECT_TRUE(QFile::setPermissions(dir.path() + QStringLiteral("/adapter0/frontend0"), p));
    }
    QTemporaryDir dir;
};

TEST(DvbDeviceAccess, NoCardOrAUsableCardIsNoProblem)
{
    DeviceTree tree;
    tree.setMode(QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(DvbDeviceAccess::problem(0, tree.dir.path()), QString());
    EXPECT_EQ(DvbDeviceAccess::problem(1, tree.dir.path()), QString());
    EXPECT_EQ(DvbDeviceAccess::frontendPath(2), QStringLiteral("/dev/dvb/adapter2/frontend0"));
}

TEST(DvbDeviceAccess, ACardThatCannotBeOpenedNamesTheVideoGroup)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may open any file; program.dvb_access runs this as an ordinary user";
    DeviceTree tree;
    tree.setMode(QFile::ReadOwner);
    const QString problem = DvbDeviceAccess::problem(0, tree.dir.path());
    EXPECT_TRUE(problem.contains(tree.dir.path() + QStringLiteral("/adapter0/frontend0"))) << problem.toStdString();
    EXPECT_TRUE(problem.contains(QStringLiteral("\"video\" group"))) << problem.toStdString();
    EXPECT_TRUE(problem.contains(QStringLiteral("adduser"))) << problem.toStdString();
}

} // namespace
