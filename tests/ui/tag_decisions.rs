// How an enum is tagged is decided once all container keywords are read. An internal tag cannot
// hold a tuple variant: the first such variant is reported, a newtype variant is fine.
#[derive(korvu_derive::Serialize)]
#[korvu(tag = "t")]
pub enum Internal {
    A(u8),
    B(u8, u8),
    C(),
}

// Conflicting keywords are each reported at the keyword itself.
#[derive(korvu_derive::Serialize)]
#[korvu(untagged, tag = "t")]
pub enum Both {
    A,
}

#[derive(korvu_derive::Serialize)]
#[korvu(content = "c")]
pub enum ContentAlone {
    A,
}

#[derive(korvu_derive::Serialize)]
#[korvu(untagged, tag = "t", content = "c")]
pub enum All {
    A,
}
