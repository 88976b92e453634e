// A well-formed definition, with a doc comment (the derive sees it as `#[doc = "..."]`): both
// derives accept it without a word.
#[derive(korvu_derive::Serialize, korvu_derive::Deserialize)]
/// A point on the plane.
pub struct Point {
    pub x: i32,
    #[korvu(rename = "why")]
    pub y: i32,
}
