//! Conversion between the compiler's token trees and the byte formats of syntax/wire.h.
//!
//! The input goes to the core as records, then the texts of its identifiers and literals:
//!
//! ```text
//! len(u32) of the records
//! 'G' delimiter(u8: 0 paren, 1 brace, 2 bracket, 3 none) ... 'E'
//! 'I' len(u32)                          an identifier as written (`r#` first when raw)
//! 'P' char(u8) spacing(u8: 0 alone, 1 joint)
//! 'L' len(u32)
//! texts
//! ```
//!
//! Spans are not written: the n-th token, in that order, has span index n; a group takes two, its
//! own and then its closing delimiter's.
//!
//! The output comes back as entries up to the end of the bytes, made so that this side, compiled
//! with the user's profile and often unoptimised, does little per token: runs of call-site
//! tokens arrive as source text, lexed by the compiler in one call per run, and the other tokens
//! are records (the same as above, without counts):
//!
//! ```text
//! 'T' len(u32) text                     a run of call-site tokens
//! 'I' raw(u8) span(u32) len(u32) utf8 bytes
//! 'J' span(u32) name(u32)               the identifier of the name-th 'I', at another span
//! 'P' char(u8) spacing(u8) span(u32)
//! 'L' span(u32) len(u32) text bytes
//! 'G' delimiter(u8) span(u32)           a group of the entries up to its 'E'
//! 'E'
//! ```
//!
//! The core cannot hold the compiler's spans, so every input token (groups included) gets the
//! index of its span in a table kept here; output tokens carry such an index, or `CALL_SITE`.
//! A group has two: its whole span and that of its closing delimiter, where the core points an
//! error at the end of the group's contents.
//! Both directions walk the trees with an explicit stack, so deep nesting costs heap, not stack.
//!
//! This code runs unoptimised in most builds, where every call and every checked index costs
//! several instructions: records are written with one call each and read with one slice pattern
//! each, and no work is done per byte.

use proc_macro::{token_stream, Delimiter, Group, Ident, Literal, Punct, Spacing, Span};
use proc_macro::{TokenStream, TokenTree};
use std::fmt::{self, Write};

const CALL_SITE: u32 = 0xFFFF_FFFF;

/// The encoded input and the span of every index in it.
pub struct Flattened {
    pub bytes: Vec<u8>,
    pub spans: Vec<Span>,
}

// Appends bytes to `$out.bytes` at `$out.len` with one checked store each: `$out.bytes` is kept
// longer than what is written (see `room`), as growing a vector calls several functions a byte.
macro_rules! put {
    ($out:expr, $($byte:expr),*) => {{
        $(
            $out.bytes[$out.len] = $byte;
            $out.len += 1;
        )*
    }};
}

struct Records {
    bytes: Vec<u8>,
    len: usize,
}

impl Records {
    // Room for one more record.
    fn room(&mut self) {
        if self.bytes.len() - self.len < 8 {
            let size = self.bytes.len() * 2;
            self.bytes.resize(size, 0);
        }
    }

    // The record of an identifier or literal, its text written by its `Display` at the end of
    // `texts`.
    fn text<T: fmt::Display>(&mut self, tag: u8, texts: &mut String, token: &T) {
        let at = texts.len();
        let _ = write!(texts, "{}", token);
        let n = texts.len() - at;
        put!(
            self,
            tag,
            n as u8,
            (n >> 8) as u8,
            (n >> 16) as u8,
            (n >> 24) as u8
        );
    }
}

/// Encodes the compiler's input, giving every token's span an index in the table.
pub fn flatten(input: TokenStream) -> Flattened {
    let mut out = Records {
        bytes: vec![0; 1024],
        len: 4,
    };
    let mut spans: Vec<Span> = Vec::with_capacity(256);
    // The texts of the identifiers and literals, written by their `Display` straight here.
    let mut texts = String::with_capacity(1024);
    let mut stack: Vec<token_stream::IntoIter> = Vec::with_capacity(16);
    stack.push(input.into_iter());
    loop {
        let next = match stack.last_mut() {
            Some(trees) => trees.next(),
            None => break,
        };
        out.room();
        match next {
            None => {
                stack.pop();
                if !stack.is_empty() {
                    put!(out, b'E');
                }
            }
            Some(TokenTree::Group(group)) => {
                spans.push(group.span());
                spans.push(group.span_close());
                let delimiter = match group.delimiter() {
                    Delimiter::Parenthesis => 0,
                    Delimiter::Brace => 1,
                    Delimiter::Bracket => 2,
                    Delimiter::None => 3,
                };
                put!(out, b'G', delimiter);
                stack.push(group.stream().into_iter());
            }
            Some(TokenTree::Ident(ident)) => {
                spans.push(ident.span());
                out.text(b'I', &mut texts, &ident);
            }
            Some(TokenTree::Punct(punct)) => {
                spans.push(punct.span());
                let spacing = match punct.spacing() {
                    Spacing::Alone => 0,
                    Spacing::Joint => 1,
                };
                put!(out, b'P', punct.as_char() as u8, spacing);
            }
            Some(TokenTree::Literal(literal)) => {
                spans.push(literal.span());
                out.text(b'L', &mut texts, &literal);
            }
        }
    }
    if spans.len() >= CALL_SITE as usize - 2 || out.len + texts.len() > CALL_SITE as usize {
        panic!("korvu_derive: the input is too large");
    }
    let n = out.len - 4;
    let mut bytes = out.bytes;
    bytes.truncate(out.len);
    bytes[0] = n as u8;
    bytes[1] = (n >> 8) as u8;
    bytes[2] = (n >> 16) as u8;
    bytes[3] = (n >> 24) as u8;
    bytes.extend_from_slice(texts.as_bytes());
    Flattened {
        bytes: bytes,
        spans: spans,
    }
}

fn malformed(pos: usize, what: &str) -> ! {
    panic!(
        "korvu_derive: malformed output of the core at byte {}: {}",
        pos, what
    )
}

fn le(a: u8, b: u8, c: u8, d: u8) -> u32 {
    a as u32 | (b as u32) << 8 | (c as u32) << 16 | (d as u32) << 24
}

// The span an index stands for.
fn span(spans: &[Span], pos: usize, a: u8, b: u8, c: u8, d: u8) -> Span {
    let index = le(a, b, c, d);
    if index == CALL_SITE {
        Span::call_site()
    } else if (index as usize) < spans.len() {
        spans[index as usize]
    } else {
        malformed(pos, &format!("span index {} out of range", index))
    }
}

// The `len` bytes at `pos`, which must be UTF-8.
fn text(bytes: &[u8], pos: usize, len: u32) -> &str {
    match bytes.get(pos..pos + len as usize) {
        Some(text) => match ::std::str::from_utf8(text) {
            Ok(text) => text,
            Err(_) => malformed(pos, "text is not UTF-8"),
        },
        None => malformed(pos, "truncated"),
    }
}

// The tokens of a group being built: the streams made so far, then the trees after them.
// Both live in vectors shared by all open groups, a group's part being the tail past its marks.
struct Frame {
    delimiter: Delimiter,
    span: Span,
    trees_at: usize,
    streams_at: usize,
}

// Makes the trees past the frame's mark one stream, after the streams before them.
fn flush(frame: &Frame, trees: &mut Vec<TokenTree>, streams: &mut Vec<TokenStream>) {
    if trees.len() > frame.trees_at {
        streams.push(trees.drain(frame.trees_at..).collect());
    }
}

// The group's streams and trees as one stream, in as few calls of the compiler as can be.
fn finish(
    frame: &Frame,
    trees: &mut Vec<TokenTree>,
    streams: &mut Vec<TokenStream>,
) -> TokenStream {
    match streams.len() - frame.streams_at {
        0 => trees.drain(frame.trees_at..).collect(),
        1 => {
            let mut stream = streams.pop().unwrap();
            if trees.len() > frame.trees_at {
                stream.extend(trees.drain(frame.trees_at..));
            }
            stream
        }
        _ => {
            flush(frame, trees, streams);
            streams.drain(frame.streams_at..).collect()
        }
    }
}

/// Rebuilds the core's output as the compiler's tokens, with the spans the indices stand for.
/// Text runs are lexed by the compiler in one call each; the other tokens and the groups holding
/// them are built one by one.
/// Bytes that do not follow the format are a bug of the core and end the derive with a panic.
pub fn rebuild(bytes: &[u8], spans: &[Span]) -> TokenStream {
    let mut trees: Vec<TokenTree> = Vec::with_capacity(64);
    let mut streams: Vec<TokenStream> = Vec::with_capacity(16);
    // The open groups, the whole output first.
    let mut frames: Vec<Frame> = Vec::with_capacity(16);
    frames.push(Frame {
        delimiter: Delimiter::None,
        span: Span::call_site(),
        trees_at: 0,
        streams_at: 0,
    });
    // Every identifier built from an 'I' record, for the 'J' records that repeat it.
    let mut names: Vec<Ident> = Vec::with_capacity(32);
    let mut pos = 0;
    while pos < bytes.len() {
        let at = pos;
        let tree = match bytes[pos..] {
            [b'T', a, b, c, d, ..] => {
                let len = le(a, b, c, d);
                let text = text(bytes, at + 5, len);
                pos += 5 + len as usize;
                flush(frames.last().unwrap(), &mut trees, &mut streams);
                match text.parse::<TokenStream>() {
                    Ok(stream) => streams.push(stream),
                    Err(_) => malformed(at, &format!("`{}` does not lex", text)),
                }
                continue;
            }
            [b'I', raw, a, b, c, d, e, f, g, h, ..] => {
                let len = le(e, f, g, h);
                let span = span(spans, at, a, b, c, d);
                let text = text(bytes, at + 10, len);
                pos += 10 + len as usize;
                let ident = match raw {
                    0 => Ident::new(text, span),
                    1 => Ident::new_raw(text, span),
                    _ => malformed(at, "bad raw flag"),
                };
                names.push(ident.clone());
                TokenTree::Ident(ident)
            }
            [b'J', a, b, c, d, e, f, g, h, ..] => {
                pos += 9;
                let name = le(e, f, g, h) as usize;
                if name >= names.len() {
                    malformed(at, "name index out of range");
                }
                let mut ident = names[name].clone();
                ident.set_span(span(spans, at, a, b, c, d));
                TokenTree::Ident(ident)
            }
            [b'P', ch, spacing, a, b, c, d, ..] => {
                pos += 7;
                let spacing = match spacing {
                    0 => Spacing::Alone,
                    1 => Spacing::Joint,
                    _ => malformed(at, "bad spacing"),
                };
                let mut punct = Punct::new(ch as char, spacing);
                punct.set_span(span(spans, at, a, b, c, d));
                TokenTree::Punct(punct)
            }
            [b'L', a, b, c, d, e, f, g, h, ..] => {
                let len = le(e, f, g, h);
                let text = text(bytes, at + 9, len);
                pos += 9 + len as usize;
                let mut literal = match text.parse::<Literal>() {
                    Ok(literal) => literal,
                    Err(_) => malformed(at, &format!("`{}` is not a literal", text)),
                };
                literal.set_span(span(spans, at, a, b, c, d));
                TokenTree::Literal(literal)
            }
            [b'G', delimiter, a, b, c, d, ..] => {
                pos += 6;
                let delimiter = match delimiter {
                    0 => Delimiter::Parenthesis,
                    1 => Delimiter::Brace,
                    2 => Delimiter::Bracket,
                    3 => Delimiter::None,
                    _ => malformed(at, "bad delimiter"),
                };
                frames.push(Frame {
                    delimiter: delimiter,
                    span: span(spans, at, a, b, c, d),
                    trees_at: trees.len(),
                    streams_at: streams.len(),
                });
                continue;
            }
            [b'E', ..] => {
                pos += 1;
                if frames.len() == 1 {
                    malformed(at, "group end outside a group");
                }
                let frame = frames.pop().unwrap();
                let stream = finish(&frame, &mut trees, &mut streams);
                let mut group = Group::new(frame.delimiter, stream);
                // The compiler has no setter for the closing delimiter alone; `set_span` on the
                // whole group covers it.
                group.set_span(frame.span);
                TokenTree::Group(group)
            }
            _ => malformed(at, "bad tag or truncated record"),
        };
        trees.push(tree);
    }
    if frames.len() != 1 {
        malformed(pos, "unclosed group");
    }
    finish(&frames[0], &mut trees, &mut streams)
}
