# Precompiled headers, made once and shared (REUSE_FROM) by the product's libraries, whose compile options
# and definitions agree (tessavine_options, position-independent code). Two: the Qt Core and standard
# headers every library includes, and the same with Qt Widgets for the libraries that link it. A Qt module
# define (QT_NETWORK_LIB, ...) that one library has more than the headers were made with is harmless: the
# headers never look at it.
#
# With ccache, the compiler runs through `cmake -E env CCACHE_SLOPPINESS=...`, the setting ccache needs to
# cache compilations that use a precompiled header (a second build from scratch is all hits).
option(TESSAVINE_PCH "Precompile the Qt and standard headers once for the product's libraries" ON)

set(_tessavine_pch_core
    <QByteArray> <QDateTime> <QDebug> <QDir> <QFile> <QFileInfo> <QHash> <QJsonArray> <QJsonDocument>
    <QJsonObject> <QJsonValue> <QList> <QMap> <QMutex> <QObject> <QPointer> <QSet> <QString> <QStringList>
    <QThread> <QTimer> <QUrl> <QVariant> <QVector>
    <algorithm> <functional> <map> <memory> <optional> <vector>)

if(TESSAVINE_PCH)
    foreach(lang C CXX)
        if(CMAKE_${lang}_COMPILER_LAUNCHER MATCHES "ccache" AND NOT CMAKE_${lang}_COMPILER_LAUNCHER MATCHES "CCACHE_SLOPPINESS")
            set(CMAKE_${lang}_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
                "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
                ${CMAKE_${lang}_COMPILER_LAUNCHER})
        endif()
    endforeach()
    add_library(tessavine_pch_core STATIC ${CMAKE_CURRENT_LIST_DIR}/pch/pch.cpp)
    target_link_libraries(tessavine_pch_core PRIVATE tessavine_options Qt5::Core)
    target_precompile_headers(tessavine_pch_core PRIVATE ${_tessavine_pch_core})
    find_package(Qt5 5.15 REQUIRED COMPONENTS Gui Widgets)
    add_library(tessavine_pch_widgets STATIC ${CMAKE_CURRENT_LIST_DIR}/pch/pch.cpp)
    target_link_libraries(tessavine_pch_widgets PRIVATE tessavine_options Qt5::Widgets)
    target_precompile_headers(tessavine_pch_widgets PRIVATE ${_tessavine_pch_core} <QWidget> <QApplication>)
endif()
