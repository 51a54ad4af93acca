# Shared precompiled headers: one per kind of target (core library, widget library, core test,
# widget test), each built once by a small host target and reused by every target of its kind, so
# that Qt's and the standard library's headers are parsed four times per build instead of once per
# source file. A header set holds only what most units of its kind include; a unit that includes
# more parses the rest as before.

option(ZUD_PCH "Use the shared precompiled headers" ON)

set(zud_pch_core_headers
  <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QRegularExpression> <QSet> <QString>
  <QStringList> <QVariant> <algorithm> <functional> <map> <memory> <optional> <vector>)
set(zud_pch_ui_headers
  ${zud_pch_core_headers} <QApplication> <QCheckBox> <QComboBox> <QDialog> <QGridLayout> <QHBoxLayout>
  <QLabel> <QLineEdit> <QPushButton> <QTabWidget> <QTableView> <QTimer> <QVBoxLayout> <QWidget>)
# QTest is left out: its macros depend on definitions that differ from one test target to the next.
set(zud_pch_test_core_headers ${zud_pch_core_headers} <QCoreApplication> <QTemporaryDir> <gtest/gtest.h>)
set(zud_pch_test_ui_headers ${zud_pch_ui_headers} <QTemporaryDir> <gtest/gtest.h>)

# The hosts are built like the targets that reuse them (a static library for libraries, an
# executable for tests), so that their compile options match.
function(zud_pch_host kind type)
  set(source ${CMAKE_BINARY_DIR}/zud_pch_${kind}.cpp)
  if(type STREQUAL EXECUTABLE)
    file(CONFIGURE OUTPUT ${source} CONTENT "int main() { return 0; }\n")
    add_executable(zud_pch_${kind} ${source})
  else()
    file(CONFIGURE OUTPUT ${source} CONTENT "\n")
    add_library(zud_pch_${kind} STATIC ${source})
  endif()
  target_link_libraries(zud_pch_${kind} PRIVATE ${ARGN})
  zud_common_properties(zud_pch_${kind})
  target_precompile_headers(zud_pch_${kind} PRIVATE ${zud_pch_${kind}_headers})
endfunction()

if(ZUD_PCH)
  zud_pch_host(core STATIC Qt6::Core)
  zud_pch_host(ui STATIC Qt6::Widgets)
  if(ZUD_BUILD_TESTS)
    zud_pch_host(test_core EXECUTABLE Qt6::Core GTest::gtest)
    zud_pch_host(test_ui EXECUTABLE Qt6::Widgets GTest::gtest)
  endif()
endif()

# zud_use_pch(target kind): target reuses the shared precompiled header of that kind.
function(zud_use_pch target kind)
  if(ZUD_PCH)
    target_precompile_headers(${target} REUSE_FROM zud_pch_${kind})
  endif()
endfunction()
