// Identifier enums can only be deserialized: deriving Serialize for one is refused over the whole
// definition.
#[derive(korvu_derive::Serialize)]
#[korvu(field_identifier)]
pub enum Field {
    Name,
    Age,
}

#[derive(korvu_derive::Serialize)]
#[korvu(variant_identifier, rename_all = "snake_case")]
pub enum Variant {
    Circle,
    Square,
}
