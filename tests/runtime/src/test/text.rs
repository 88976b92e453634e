//! The text notation of the test format's trees (its grammar is in the doc of `korvu::test`).

use crate::private::de::Content;
use crate::test::Error;

/// Parses `text` into a tree whose borrowed strings and bytes are slices of `text`.
pub fn parse(text: &str) -> Result<Content<'_>, Error> {
    let mut parser = Parser { text, pos: 0 };
    let value = parser.value()?;
    parser.skip_space();
    if parser.pos != text.len() {
        return Err(parser.error("expected the end of the text"));
    }
    Ok(value)
}

struct Parser<'de> {
    text: &'de str,
    pos: usize,
}

impl<'de> Parser<'de> {
    fn rest(&self) -> &'de str {
        &self.text[self.pos..]
    }

    fn error(&self, what: &str) -> Error {
        self.error_at(self.pos, what)
    }

    fn error_at(&self, pos: usize, what: &str) -> Error {
        Error(format!("{} at byte {} of the text", what, pos))
    }

    fn skip_space(&mut self) {
        let rest = self.rest();
        self.pos += rest.len() - rest.trim_start().len();
    }

    /// Takes `token` if the text goes on with it after any white space.
    fn eat(&mut self, token: &str) -> bool {
        self.skip_space();
        let found = self.rest().starts_with(token);
        if found {
            self.pos += token.len();
        }
        found
    }

    fn expect(&mut self, token: &str) -> Result<(), Error> {
        if self.eat(token) {
            Ok(())
        } else {
            Err(self.error(&format!("expected `{}`", token)))
        }
    }

    /// The longest run at the front of the rest whose characters satisfy `f`.
    fn take_while(&mut self, f: impl Fn(char) -> bool) -> &'de str {
        let rest = self.rest();
        let len = rest.find(|c: char| !f(c)).unwrap_or(rest.len());
        self.pos += len;
        &rest[..len]
    }

    fn value(&mut self) -> Result<Content<'de>, Error> {
        if self.eat("{") {
            let mut entries = Vec::new();
            self.list("}", |p| {
                let key = p.value()?;
                p.expect(":")?;
                entries.push((key, p.value()?));
                Ok(())
            })?;
            Ok(Content::Map(entries))
        } else if self.eat("[") {
            let mut items = Vec::new();
            self.list("]", |p| {
                items.push(p.value()?);
                Ok(())
            })?;
            Ok(Content::Seq(items))
        } else if self.eat("()") {
            Ok(Content::Unit)
        } else if self.eat("~\"") {
            let bytes = self.escaped('"', false)?;
            Ok(Content::String(
                String::from_utf8(bytes).expect("escapes give UTF-8"),
            ))
        } else if self.eat("~b\"") {
            Ok(Content::ByteBuf(self.escaped('"', true)?))
        } else if self.eat("b\"") {
            Ok(Content::Bytes(self.borrowed()?.as_bytes()))
        } else if self.eat("\"") {
            Ok(Content::Str(self.borrowed()?))
        } else if self.eat("'") {
            let start = self.pos;
            let text = String::from_utf8(self.escaped('\'', false)?).expect("escapes give UTF-8");
            let mut chars = text.chars();
            match (chars.next(), chars.next()) {
                (Some(c), None) => Ok(Content::Char(c)),
                _ => Err(self.error_at(start, "expected one character")),
            }
        } else if self.rest().starts_with(|c: char| c.is_ascii_alphabetic()) {
            self.word()
        } else {
            self.number()
        }
    }

    /// The items of a list up to `close`, separated by commas, with an optional trailing comma.
    fn list(
        &mut self,
        close: &str,
        mut item: impl FnMut(&mut Self) -> Result<(), Error>,
    ) -> Result<(), Error> {
        loop {
            if self.eat(close) {
                return Ok(());
            }
            item(self)?;
            if !self.eat(",") {
                return self.expect(close);
            }
        }
    }

    fn word(&mut self) -> Result<Content<'de>, Error> {
        let start = self.pos;
        match self.take_while(|c| c.is_ascii_alphanumeric() || c == '_') {
            "true" => Ok(Content::Bool(true)),
            "false" => Ok(Content::Bool(false)),
            "null" => Ok(Content::None),
            "Some" => {
                self.expect("(")?;
                let value = self.value()?;
                self.expect(")")?;
                Ok(Content::Some(Box::new(value)))
            }
            _ => Err(self.error_at(start, "expected a value")),
        }
    }

    /// The text up to the next `"`, taken as it stands.
    fn borrowed(&mut self) -> Result<&'de str, Error> {
        let rest = self.rest();
        let end = rest
            .find('"')
            .ok_or_else(|| self.error("unclosed string"))?;
        if let Some(escape) = rest[..end].find('\\') {
            self.pos += escape;
            return Err(self.error("a borrowed string has no escapes (write it owned, `~\"...\"`)"));
        }
        self.pos += end + 1;
        Ok(&rest[..end])
    }

    /// Takes the next character inside quotes.
    fn quoted_char(&mut self) -> Result<char, Error> {
        let c = self.rest().chars().next();
        let c = c.ok_or_else(|| self.error("unclosed quote"))?;
        self.pos += c.len_utf8();
        Ok(c)
    }

    /// The bytes up to the next unescaped `quote`, escapes decoded; `\xNN` only in bytes.
    fn escaped(&mut self, quote: char, bytes: bool) -> Result<Vec<u8>, Error> {
        let mut out = Vec::new();
        loop {
            let c = self.quoted_char()?;
            let decoded = match c {
                _ if c == quote => return Ok(out),
                '\\' => self.escape(bytes)?,
                _ => Decoded::Char(c),
            };
            match decoded {
                Decoded::Char(c) => out.extend_from_slice(c.encode_utf8(&mut [0; 4]).as_bytes()),
                Decoded::Byte(b) => out.push(b),
            }
        }
    }

    fn escape(&mut self, bytes: bool) -> Result<Decoded, Error> {
        let c = self.quoted_char()?;
        Ok(Decoded::Char(match c {
            'n' => '\n',
            'r' => '\r',
            't' => '\t',
            '0' => '\0',
            '\\' | '\'' | '"' => c,
            'x' if bytes => {
                let digits = self
                    .rest()
                    .get(..2)
                    .ok_or_else(|| self.error("expected two hex digits"))?;
                let byte = u8::from_str_radix(digits, 16)
                    .map_err(|_| self.error("expected two hex digits"))?;
                self.pos += 2;
                return Ok(Decoded::Byte(byte));
            }
            'u' => {
                self.expect("{")?;
                let digits = self.take_while(|c| c.is_ascii_hexdigit());
                let c = u32::from_str_radix(digits, 16)
                    .ok()
                    .and_then(std::char::from_u32);
                let c = c.ok_or_else(|| self.error("expected a character code"))?;
                self.expect("}")?;
                c
            }
            _ => return Err(self.error("unknown escape")),
        }))
    }

    fn number(&mut self) -> Result<Content<'de>, Error> {
        let start = self.pos;
        let negative = self.rest().starts_with('-');
        self.pos += negative as usize;
        let digits = self.take_while(|c| c.is_ascii_digit());
        if digits.is_empty() {
            return Err(self.error_at(start, "expected a value"));
        }
        let mut float = false;
        if self.rest().starts_with('.') {
            self.pos += 1;
            self.take_while(|c| c.is_ascii_digit());
            float = true;
        }
        if self.rest().starts_with(|c| c == 'e' || c == 'E') {
            self.pos += 1;
            self.take_while(|c| c == '+' || c == '-');
            self.take_while(|c| c.is_ascii_digit());
            float = true;
        }
        let number = &self.text[start..self.pos];
        let suffix = self.take_while(|c| c.is_ascii_alphanumeric());
        let bad = || self.error_at(start, "expected a number that fits its type");
        macro_rules! parse {
            ($($suffix:literal => $case:ident,)*) => {
                match suffix {
                    $($suffix => number.parse().map(Content::$case).map_err(|_| bad()),)*
                    "" if float => number.parse().map(Content::F64).map_err(|_| bad()),
                    "" if negative => number.parse().map(Content::I64).map_err(|_| bad()),
                    "" => number.parse().map(Content::U64).map_err(|_| bad()),
                    _ => Err(bad()),
                }
            };
        }
        parse! {
            "u8" => U8,
            "u16" => U16,
            "u32" => U32,
            "u64" => U64,
            "i8" => I8,
            "i16" => I16,
            "i32" => I32,
            "i64" => I64,
            "f32" => F32,
            "f64" => F64,
        }
    }
}

enum Decoded {
    Char(char),
    Byte(u8),
}
