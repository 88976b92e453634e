//! The reading side of the test format: its text notation, the hints it records, and the
//! `Deserialize` impls of the standard types read through it.

use std::borrow::Cow;
use std::collections::{BTreeMap, HashMap};
use std::fmt::Debug;
use std::marker::PhantomData;

use korvu::de::IgnoredAny;
use korvu::private::de::Content;
use korvu::test::{
    from_text, from_text_with_hints, from_value, parse, points_into, to_value, Hint,
};
use korvu::Deserialize;

#[track_caller]
fn ok<'de, T: Deserialize<'de> + PartialEq + Debug>(text: &'de str, want: T) {
    assert_eq!(
        from_text::<T>(text).map_err(|e| e.0),
        Ok(want),
        "reading {}",
        text
    );
}

#[track_caller]
fn err<'de, T: Deserialize<'de> + Debug>(text: &'de str, want: &str) {
    match from_text::<T>(text) {
        Ok(v) => panic!("reading {} gave {:?}", text, v),
        Err(e) => assert_eq!(e.0, want, "reading {}", text),
    }
}

#[test]
fn notation() {
    use Content::*;
    let cases: &[(&str, Content)] = &[
        ("true", Bool(true)),
        (" false ", Bool(false)),
        ("()", Unit),
        ("null", None),
        ("Some(Some(()))", Some(Box::new(Some(Box::new(Unit))))),
        ("7", U64(7)),
        ("-7", I64(-7)),
        ("7i8", I8(7)),
        ("-7i16", I16(-7)),
        ("7i32", I32(7)),
        ("7i64", I64(7)),
        ("255u8", U8(255)),
        ("7u16", U16(7)),
        ("7u32", U32(7)),
        ("7u64", U64(7)),
        ("1.5", F64(1.5)),
        ("-2e3", F64(-2000.0)),
        ("1.5f32", F32(1.5)),
        ("2f64", F64(2.0)),
        ("'c'", Char('c')),
        (r"'\''", Char('\'')),
        (r"'\u{e9}'", Char('é')),
        ("\"a b\"", Str("a b")),
        ("\"\"", Str("")),
        (
            r#"~"q\"\\\n\t\r\0\u{1F600}""#,
            String("q\"\\\n\t\r\0\u{1F600}".into()),
        ),
        ("b\"ab\"", Bytes(b"ab")),
        (r#"~b"\xff\x00a""#, ByteBuf(vec![0xff, 0, b'a'])),
        ("[]", Seq(vec![])),
        ("[1, [2,], ]", Seq(vec![U64(1), Seq(vec![U64(2)])])),
        ("{}", Map(vec![])),
        // Entries keep their order; keys may repeat and be of any kind.
        (
            r#"{"b": 1, "a": 2, "b": 3, 4: 'x', [()]: {},}"#,
            Map(vec![
                (Str("b"), U64(1)),
                (Str("a"), U64(2)),
                (Str("b"), U64(3)),
                (U64(4), Char('x')),
                (Seq(vec![Unit]), Map(vec![])),
            ]),
        ),
    ];
    for (text, want) in cases {
        assert_eq!(parse(text).as_ref(), Ok(want), "parsing {}", text);
    }

    let errors = [
        ("", "expected a value at byte 0 of the text"),
        ("[1 2]", "expected `]` at byte 3 of the text"),
        ("{1 2}", "expected `:` at byte 3 of the text"),
        ("1 2", "expected the end of the text at byte 2 of the text"),
        ("nil", "expected a value at byte 0 of the text"),
        ("\"ab", "unclosed string at byte 1 of the text"),
        (
            r#""a\"b""#,
            "a borrowed string has no escapes (write it owned, `~\"...\"`) at byte 2 of the text",
        ),
        (r#"~"\x41""#, "unknown escape at byte 4 of the text"),
        (r#"~"\q""#, "unknown escape at byte 4 of the text"),
        ("'ab'", "expected one character at byte 1 of the text"),
        (
            "256u8",
            "expected a number that fits its type at byte 0 of the text",
        ),
        (
            "-1u8",
            "expected a number that fits its type at byte 0 of the text",
        ),
        (
            "1.5i32",
            "expected a number that fits its type at byte 0 of the text",
        ),
        (
            "1q",
            "expected a number that fits its type at byte 0 of the text",
        ),
        (
            "18446744073709551616",
            "expected a number that fits its type at byte 0 of the text",
        ),
    ];
    for (text, want) in errors {
        assert_eq!(
            parse(text).map_err(|e| e.0),
            Err(want.to_owned()),
            "parsing {}",
            text
        );
    }
}

#[test]
fn borrowed_text_points_into_the_input() {
    let text = r#"["abc", b"de", ~"fg"]"#;
    let tree = parse(text).unwrap();
    let (s, b, owned): (&str, &[u8], Cow<str>) = from_text(text).unwrap();
    assert_eq!((s, b, &*owned), ("abc", &b"de"[..], "fg"));
    assert!(points_into(text, s.as_bytes()));
    assert!(points_into(text, b));
    assert!(!points_into(text, owned.as_bytes()));
    assert!(!points_into(text, b"abc"));
    // Read from a tree, a value borrows what the tree borrows.
    let (s, _, _): (&str, &[u8], String) = from_value(&tree).unwrap();
    assert!(points_into(text, s.as_bytes()));
}

#[test]
fn scalars() {
    ok("7", 7u8);
    ok("7i8", 7u8);
    ok("-128", -128i8);
    ok("65535u16", 65535u16);
    ok("-7i16", -7i32);
    ok("7u64", 7i64);
    ok("4294967295", 4294967295u32);
    ok("18446744073709551615", u64::MAX);
    err::<u8>("256", "invalid value: integer `256`, expected u8");
    err::<u32>("-1", "invalid value: integer `-1`, expected u32");
    err::<i8>("1.0", "invalid type: float `1.0`, expected i8");
    ok("1.5", 1.5f64);
    ok("1.5f32", 1.5f64);
    ok("3", 3.0f32);
    ok("-3", -3.0f64);
    ok("true", true);
    err::<bool>("1", "invalid type: integer `1`, expected a boolean");
    ok("'x'", 'x');
    ok("\"x\"", 'x');
    err::<char>(
        "\"xy\"",
        "invalid value: string \"xy\", expected a character",
    );
    ok("\"x\"", String::from("x"));
    ok("~\"x\"", String::from("x"));
    err::<String>("b\"x\"", "invalid type: bytes \"x\", expected a string");
    err::<String>("'x'", "invalid type: char 'x', expected a string");
    ok("()", ());
    err::<()>("null", "invalid type: option, expected unit");
    ok("()", PhantomData::<str>);
    ok("~\"owned\"", Cow::<str>::Owned("owned".into()));
}

#[test]
fn borrowing_needs_borrowed_text() {
    ok("\"s\"", "s");
    ok("b\"s\"", &b"s"[..]);
    ok("\"s\"", &b"s"[..]);
    err::<&str>(
        "~\"s\"",
        "invalid type: string \"s\", expected a borrowed string",
    );
    err::<&str>(
        "b\"s\"",
        "invalid type: bytes \"s\", expected a borrowed string",
    );
    err::<&[u8]>(
        "~b\"s\"",
        "invalid type: bytes \"s\", expected borrowed bytes",
    );
    // A `Cow` read through its own impl owns its text even when the input could lend it.
    let cow: Cow<str> = from_text("\"s\"").unwrap();
    assert!(matches!(cow, Cow::Owned(_)));
}

#[test]
fn options_and_boxes() {
    ok("null", None::<u8>);
    ok("()", None::<u8>);
    ok("Some(1)", Some(1u8));
    ok("1", Some(1u8));
    ok("Some(null)", Some(None::<u8>));
    ok("Some(Some(2))", Some(Some(2u8)));
    ok("3", Box::new(3u8));
}

#[test]
fn sequences_and_maps() {
    ok("[1, 2]", vec![1u8, 2]);
    ok("[]", Vec::<u8>::new());
    ok("[1, \"a\"]", (1u8, String::from("a")));
    ok("[1]", (1u8,));
    ok("[1, 2, 3, 4]", (1u8, 2u8, 3u8, 4u8));
    ok("[1, 2, 3]", [1u8, 2, 3]);
    ok("[]", [0u8; 0]);
    err::<(u8, u8)>("[1]", "invalid length 1, expected a tuple of 2 elements");
    err::<[u8; 3]>(
        "[1, 2]",
        "invalid length 2, expected an array of 3 elements",
    );
    // Elements a value leaves unread are an error.
    err::<(u8, u8)>("[1, 2, 3]", "invalid length 3, expected 2 elements");
    err::<Vec<u8>>("{}", "invalid type: map, expected a sequence");

    let map: BTreeMap<String, u8> = from_text(r#"{"b": 1, "a": 2, "b": 3}"#).unwrap();
    assert_eq!(
        map,
        vec![("a".into(), 2), ("b".into(), 3)].into_iter().collect()
    );
    let map: HashMap<u8, bool> = from_text("{1: true, 2: false}").unwrap();
    assert_eq!(map, vec![(1, true), (2, false)].into_iter().collect());
    err::<BTreeMap<u8, u8>>("[]", "invalid type: sequence, expected a map");
}

#[test]
fn content_and_ignored_any_take_anything() {
    let text = r#"{"k": [1u8, -2i16, 'c', ~"s", b"b", Some(()), null, 1.5f32]}"#;
    let content: Content = from_text(text).unwrap();
    assert_eq!(Ok(content), parse(text));
    assert_eq!(from_text::<IgnoredAny>(text), Ok(IgnoredAny));
    let (_, hints) = from_text_with_hints::<IgnoredAny>("[1, {2: 3}]");
    // The sequence, its element 1, the map, its key and its value.
    assert_eq!(hints, vec![Hint::IgnoredAny; 5]);
}

#[test]
fn hints_follow_the_calls() {
    use Hint::*;
    type Triple = (std::option::Option<u8>, Vec<std::string::String>, [bool; 1]);
    let (value, hints) = from_text_with_hints::<Triple>(r#"[Some(1), ["a"], [true]]"#);
    assert_eq!(value.unwrap(), (Some(1), vec!["a".into()], [true]));
    assert_eq!(hints, [Tuple(3), Option, U8, Seq, String, Tuple(1), Bool]);

    let (_, hints) = from_text_with_hints::<BTreeMap<&str, Content>>(r#"{"a": ()}"#);
    assert_eq!(hints, [Map, Str, Any]);
    // A failure leaves the hints of the calls made until then.
    let (value, hints) = from_text_with_hints::<(u8, char)>("[1, 2]");
    assert_eq!(
        value.unwrap_err().0,
        "invalid type: integer `2`, expected a character"
    );
    assert_eq!(hints, [Tuple(2), U8, Char]);
    let (value, hints) = from_text_with_hints::<u8>("[");
    assert!(value.is_err());
    assert_eq!(hints, []);
}

#[test]
fn written_values_read_back() {
    let map = vec![(String::from("k"), ())]
        .into_iter()
        .collect::<BTreeMap<_, _>>();
    let value = (
        (7u8, -1i64),
        (Some('c'), ([String::from("a\"b"), String::new()], map)),
    );
    let tree = to_value(&value).unwrap();
    let pair = |a, b| Content::Seq(vec![a, b]);
    assert_eq!(
        tree,
        pair(
            pair(Content::U8(7), Content::I64(-1)),
            pair(
                Content::Some(Box::new(Content::Char('c'))),
                pair(
                    pair(Content::String("a\"b".into()), Content::String("".into())),
                    Content::Map(vec![(Content::String("k".into()), Content::Unit)]),
                ),
            ),
        )
    );
    assert_eq!(from_value(&tree), Ok(value));
}
