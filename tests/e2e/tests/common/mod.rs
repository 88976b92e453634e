//! What the end-to-end tests share: comparing a value's recorded calls with the expected ones.
#![allow(dead_code)]

use korvu::test::{calls, calls_failing_on, listing, Call};
use korvu::Serialize;

/// Serializes `value` with the recording format and compares the calls with `expected`.
#[track_caller]
pub fn check<T: ?Sized + Serialize>(value: &T, expected: &[Call]) {
    let seen = calls(value).unwrap_or_else(|e| panic!("serializing failed: {}", e));
    assert!(
        seen == expected,
        "\nexpected:\n{}\nseen:\n{}\n",
        listing(expected),
        listing(&seen)
    );
}

/// The error serializing `value` fails with.
#[track_caller]
pub fn error_of<T: ?Sized + Serialize>(value: &T) -> String {
    match calls(value) {
        Ok(seen) => panic!("serializing succeeded:\n{}", listing(&seen)),
        Err(e) => e.0,
    }
}

/// Serializes `value` with a format that fails on `fail_on`, and compares the calls made before
/// the failure with `expected`; the failure must be the result.
#[track_caller]
pub fn check_fails_on<T: ?Sized + Serialize>(value: &T, fail_on: Call, expected: &[Call]) {
    let message = format!("told to fail on {}", fail_on);
    let (seen, result) = calls_failing_on(value, fail_on);
    assert_eq!(result.map_err(|e| e.0), Err(message));
    assert!(
        seen == expected,
        "\nexpected:\n{}\nseen:\n{}\n",
        listing(expected),
        listing(&seen)
    );
}

pub fn is_zero(v: &u8) -> bool {
    *v == 0
}
