// What deriving Deserialize refuses for enums and identifier enums, each at what it is about.

// An internal tag cannot read a tuple variant back.
#[derive(korvu_derive::Deserialize)]
#[korvu(tag = "t")]
pub enum Internal {
    A(u8),
    B(u8, u8),
}

// An identifier enum is read from one name: unit variants, and for a field identifier a last
// newtype variant that reads any other name.
#[derive(korvu_derive::Deserialize)]
#[korvu(field_identifier)]
pub enum FieldKey {
    A,
    Rest(String),
    B,
}

#[derive(korvu_derive::Deserialize)]
#[korvu(variant_identifier)]
pub enum VariantKey {
    A,
    B(String),
}

#[derive(korvu_derive::Deserialize)]
#[korvu(variant_identifier)]
pub enum VariantOther {
    A,
    #[korvu(other)]
    B,
}

// `other` takes unknown names: only a unit variant can, and an untagged enum reads no name.
#[derive(korvu_derive::Deserialize)]
pub enum OtherNewtype {
    A,
    #[korvu(other)]
    B(u8),
}

#[derive(korvu_derive::Deserialize)]
#[korvu(untagged)]
pub enum OtherUntagged {
    A(u8),
    #[korvu(other)]
    B,
}

// The tag and the content of an adjacently tagged enum need two keys.
#[derive(korvu_derive::Deserialize)]
#[korvu(tag = "k", content = "k")]
pub enum SameKeys {
    A(u8),
}

// A variant's own function reads all of it, so nothing of it can be skipped.
#[derive(korvu_derive::Deserialize)]
pub enum WithSkip {
    #[korvu(deserialize_with = "f", skip_deserializing)]
    A(u8),
    #[korvu(deserialize_with = "f")]
    B(#[korvu(skip_deserializing)] u8, u8),
}

// `'de` is the lifetime of the data, unless a field borrows `'static`.
#[derive(korvu_derive::Deserialize)]
pub enum DeLifetime<'de> {
    A(&'de str),
}
