//! Conversion between the compiler's token trees and the byte format the core reads and writes.
//!
//! A stream is a little-endian `u32` count followed by its trees:
//!
//! ```text
//! 'G' delimiter(u8: 0 paren, 1 brace, 2 bracket, 3 none) span(u32) close(u32) count(u32)
//!     trees...
//! 'I' raw(u8) span(u32) len(u32) utf8 bytes
//! 'P' char(u8) spacing(u8: 0 alone, 1 joint) span(u32)
//! 'L' span(u32) len(u32) text bytes
//! ```
//!
//! The core cannot hold the compiler's spans, so every input token (groups included) gets the
//! index of its span in a table kept here; output tokens carry such an index, or `CALL_SITE`.
//! A group records two: its whole span and that of its closing delimiter, where the core points
//! an error at the end of the group's contents.
//! Both directions walk the trees with an explicit stack, so deep nesting costs heap, not stack.

use proc_macro::{token_stream, Delimiter, Group, Ident, Literal, Punct, Spacing, Span};
use proc_macro::{TokenStream, TokenTree};

const CALL_SITE: u32 = 0xFFFF_FFFF;

/// The encoded input and the span of every index in it.
pub struct Flattened {
    pub bytes: Vec<u8>,
    pub spans: Vec<Span>,
}

fn put_u32(out: &mut Vec<u8>, v: u32) {
    out.extend_from_slice(&[v as u8, (v >> 8) as u8, (v >> 16) as u8, (v >> 24) as u8]);
}

fn put_text(out: &mut Vec<u8>, text: &str) {
    put_u32(out, to_u32(text.len()));
    out.extend_from_slice(text.as_bytes());
}

fn to_u32(n: usize) -> u32 {
    if n >= CALL_SITE as usize {
        panic!("korvu_derive: the input is too large");
    }
    n as u32
}

fn record(spans: &mut Vec<Span>, span: Span) -> u32 {
    let index = to_u32(spans.len());
    spans.push(span);
    index
}

/// Encodes the compiler's input, giving every token's span an index in the table.
pub fn flatten(input: TokenStream) -> Flattened {
    struct Frame {
        trees: token_stream::IntoIter,
        count_at: usize,
        count: u32,
    }

    let mut bytes = Vec::new();
    let mut spans = Vec::new();
    put_u32(&mut bytes, 0);
    let mut stack = vec![Frame {
        trees: input.into_iter(),
        count_at: 0,
        count: 0,
    }];
    loop {
        let next = match stack.last_mut() {
            Some(frame) => frame.trees.next(),
            None => break,
        };
        let tree = match next {
            Some(tree) => tree,
            None => {
                // The stream is done: its count goes into the place kept for it.
                let frame = stack.pop().unwrap();
                let mut count = Vec::with_capacity(4);
                put_u32(&mut count, frame.count);
                bytes[frame.count_at..frame.count_at + 4].copy_from_slice(&count);
                continue;
            }
        };
        stack.last_mut().unwrap().count += 1;
        match tree {
            TokenTree::Group(group) => {
                bytes.push(b'G');
                bytes.push(match group.delimiter() {
                    Delimiter::Parenthesis => 0,
                    Delimiter::Brace => 1,
                    Delimiter::Bracket => 2,
                    Delimiter::None => 3,
                });
                let index = record(&mut spans, group.span());
                put_u32(&mut bytes, index);
                let close = record(&mut spans, group.span_close());
                put_u32(&mut bytes, close);
                let count_at = bytes.len();
                put_u32(&mut bytes, 0);
                stack.push(Frame {
                    trees: group.stream().into_iter(),
                    count_at,
                    count: 0,
                });
            }
            TokenTree::Ident(ident) => {
                let text = ident.to_string();
                let (raw, name) = if text.starts_with("r#") {
                    (1, &text[2..])
                } else {
                    (0, &text[..])
                };
                bytes.push(b'I');
                bytes.push(raw);
                let index = record(&mut spans, ident.span());
                put_u32(&mut bytes, index);
                put_text(&mut bytes, name);
            }
            TokenTree::Punct(punct) => {
                bytes.push(b'P');
                bytes.push(punct.as_char() as u8);
                bytes.push(match punct.spacing() {
                    Spacing::Alone => 0,
                    Spacing::Joint => 1,
                });
                let index = record(&mut spans, punct.span());
                put_u32(&mut bytes, index);
            }
            TokenTree::Literal(literal) => {
                bytes.push(b'L');
                let index = record(&mut spans, literal.span());
                put_u32(&mut bytes, index);
                put_text(&mut bytes, &literal.to_string());
            }
        }
    }
    Flattened {
        bytes: bytes,
        spans: spans,
    }
}

struct Reader<'a> {
    bytes: &'a [u8],
    pos: usize,
}

impl<'a> Reader<'a> {
    fn fail(&self, what: &str) -> ! {
        panic!(
            "korvu_derive: malformed output of the core at byte {}: {}",
            self.pos, what
        )
    }

    fn u8(&mut self) -> u8 {
        match self.bytes.get(self.pos) {
            Some(&b) => {
                self.pos += 1;
                b
            }
            None => self.fail("truncated"),
        }
    }

    fn u32(&mut self) -> u32 {
        if self.bytes.len() - self.pos < 4 {
            self.fail("truncated");
        }
        let b = &self.bytes[self.pos..self.pos + 4];
        self.pos += 4;
        (b[0] as u32) | (b[1] as u32) << 8 | (b[2] as u32) << 16 | (b[3] as u32) << 24
    }

    fn text(&mut self) -> &'a str {
        let len = self.u32() as usize;
        if self.bytes.len() - self.pos < len {
            self.fail("truncated");
        }
        let bytes: &'a [u8] = self.bytes;
        let text = &bytes[self.pos..self.pos + len];
        match ::std::str::from_utf8(text) {
            Ok(text) => {
                self.pos += len;
                text
            }
            Err(_) => self.fail("text is not UTF-8"),
        }
    }

    fn span(&mut self, spans: &[Span]) -> Span {
        let index = self.u32();
        if index == CALL_SITE {
            return Span::call_site();
        }
        match spans.get(index as usize) {
            Some(&span) => span,
            None => self.fail(&format!("span index {} out of range", index)),
        }
    }
}

/// Rebuilds the core's output as the compiler's tokens, with the spans the indices stand for.
/// Bytes that do not follow the format are a bug of the core and end the derive with a panic.
pub fn rebuild(bytes: &[u8], spans: &[Span]) -> TokenStream {
    struct Frame {
        delimiter: Delimiter,
        span: Span,
        remaining: u32,
        trees: Vec<TokenTree>,
    }

    let mut reader = Reader {
        bytes: bytes,
        pos: 0,
    };
    let count = reader.u32();
    let mut stack = vec![Frame {
        delimiter: Delimiter::None,
        span: Span::call_site(),
        remaining: count,
        trees: Vec::new(),
    }];
    loop {
        if stack.last().unwrap().remaining == 0 {
            if stack.len() == 1 {
                break;
            }
            let frame = stack.pop().unwrap();
            let mut group = Group::new(frame.delimiter, frame.trees.into_iter().collect());
            group.set_span(frame.span);
            stack
                .last_mut()
                .unwrap()
                .trees
                .push(TokenTree::Group(group));
            continue;
        }
        stack.last_mut().unwrap().remaining -= 1;
        let tree = match reader.u8() {
            b'G' => {
                let delimiter = match reader.u8() {
                    0 => Delimiter::Parenthesis,
                    1 => Delimiter::Brace,
                    2 => Delimiter::Bracket,
                    3 => Delimiter::None,
                    _ => reader.fail("bad delimiter"),
                };
                let span = reader.span(spans);
                // The compiler has no setter for the closing delimiter alone; `set_span` on the
                // whole group covers it.
                reader.span(spans);
                let remaining = reader.u32();
                stack.push(Frame {
                    delimiter: delimiter,
                    span: span,
                    remaining: remaining,
                    trees: Vec::new(),
                });
                continue;
            }
            b'I' => {
                let raw = reader.u8();
                let span = reader.span(spans);
                let text = reader.text();
                TokenTree::Ident(match raw {
                    0 => Ident::new(text, span),
                    1 => Ident::new_raw(text, span),
                    _ => reader.fail("bad raw flag"),
                })
            }
            b'P' => {
                let ch = reader.u8() as char;
                let spacing = match reader.u8() {
                    0 => Spacing::Alone,
                    1 => Spacing::Joint,
                    _ => reader.fail("bad spacing"),
                };
                let span = reader.span(spans);
                let mut punct = Punct::new(ch, spacing);
                punct.set_span(span);
                TokenTree::Punct(punct)
            }
            b'L' => {
                let span = reader.span(spans);
                let text = reader.text();
                let mut literal = match text.parse::<Literal>() {
                    Ok(literal) => literal,
                    Err(_) => reader.fail(&format!("`{}` is not a literal", text)),
                };
                literal.set_span(span);
                TokenTree::Literal(literal)
            }
            _ => reader.fail("bad tag"),
        };
        stack.last_mut().unwrap().trees.push(tree);
    }
    if reader.pos != bytes.len() {
        reader.fail("trailing bytes");
    }
    stack.pop().unwrap().trees.into_iter().collect()
}
