//! End-to-end tests of the derives: the tests live in tests/ beside this file.
