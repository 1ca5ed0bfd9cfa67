// The translation unit the shared precompiled headers are made with (see cmake/TessavinePch.cmake).
