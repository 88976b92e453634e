// Combinations the generators cannot honour, found once every attribute is read.
use std::marker::PhantomData;

// More than one field to forward to: over the whole definition.
#[derive(korvu_derive::Serialize)]
#[korvu(transparent)]
pub struct TwoFields {
    pub a: u8,
    pub b: u8,
}

// A PhantomData field is never the one forwarded to, and a skipped field is not either: the two
// derives say so each in their own words.
#[derive(korvu_derive::Serialize, korvu_derive::Deserialize)]
#[korvu(transparent)]
pub struct NoneLeft<T> {
    #[korvu(skip)]
    pub a: u8,
    pub b: PhantomData<T>,
}

#[derive(korvu_derive::Serialize)]
#[korvu(transparent, from = "u8", try_from = "u16")]
pub struct Converted {
    pub a: u8,
}

// The fallback variant must come last: over the variant.
#[derive(korvu_derive::Serialize)]
pub enum Fallback {
    A,
    #[korvu(other)]
    Unknown,
    B,
}

// Flattening needs field names: over the field, for tuple structs and tuple variants alike.
#[derive(korvu_derive::Serialize)]
pub struct Tuple(#[korvu(flatten)] u8, u8);

#[derive(korvu_derive::Serialize)]
pub enum Variants {
    Pair(u8, #[korvu(flatten)] u8),
    Single(#[korvu(flatten)] u8),
}
