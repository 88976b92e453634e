//! What the end-to-end tests share: comparing a value's recorded calls with the expected ones,
//! and values read back from the test format's text notation with the expected ones.
#![allow(dead_code)]

use std::fmt::Debug;

use korvu::test::{calls, calls_failing_on, from_text, from_text_with_hints, listing, Call, Hint};
use korvu::{Deserialize, Serialize};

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

pub fn str(s: &str) -> Call {
    Call::Str(s.to_owned())
}

pub fn entry(key: &str) -> Call {
    Call::Entry(key.to_owned())
}

/// The calls of one value as a part of a compound: a single call, or a list of them.
pub trait Value {
    fn into_calls(self) -> Vec<Call>;
}

impl Value for Call {
    fn into_calls(self) -> Vec<Call> {
        vec![self]
    }
}

impl Value for Vec<Call> {
    fn into_calls(self) -> Vec<Call> {
        self
    }
}

impl<const N: usize> Value for [Call; N] {
    fn into_calls(self) -> Vec<Call> {
        self.into()
    }
}

/// The expected calls of a compound value, opened by `open(call)`, built part by part, and
/// closed by `end`.
pub struct Compound(Vec<Call>);

pub fn open(call: Call) -> Compound {
    Compound(vec![call])
}

impl Compound {
    fn part(mut self, part: Call, value: impl Value) -> Self {
        self.0.push(part);
        self.0.extend(value.into_calls());
        self
    }

    pub fn element(self, value: impl Value) -> Self {
        self.part(Call::Element, value)
    }

    /// One element per value, each value a single call.
    pub fn elements<const N: usize>(self, values: [Call; N]) -> Self {
        IntoIterator::into_iter(values).fold(self, Compound::element)
    }

    pub fn field(self, key: &'static str, value: impl Value) -> Self {
        self.part(Call::Field(key), value)
    }

    pub fn skip(mut self, key: &'static str) -> Self {
        self.0.push(Call::SkipField(key));
        self
    }

    pub fn entry(self, key: &str, value: impl Value) -> Self {
        self.part(entry(key), value)
    }

    pub fn end(mut self) -> Vec<Call> {
        self.0.push(Call::End);
        self.0
    }
}

/// Reads each text and compares the value, or the message of the error, with the expected one.
#[track_caller]
pub fn reads<'de, T>(cases: &[(&'de str, Result<T, &str>)])
where
    T: Deserialize<'de> + PartialEq + Debug,
{
    for (text, want) in cases {
        let seen = from_text::<T>(text);
        let ok = match (&seen, want) {
            (Ok(v), Ok(w)) => v == w,
            (Err(e), Err(w)) => e.0 == *w,
            _ => false,
        };
        assert!(
            ok,
            "\nreading {}\nexpected: {:?}\nseen:     {:?}\n",
            text,
            want,
            seen.map_err(|e| e.0)
        );
    }
}

/// The hints the value read from `text` gave the format, which must read it without error.
#[track_caller]
pub fn hints<'de, T: Deserialize<'de> + Debug>(text: &'de str) -> Vec<Hint> {
    let (result, hints) = from_text_with_hints::<T>(text);
    if let Err(e) = result {
        panic!("reading {} failed: {}", text, e);
    }
    hints
}
