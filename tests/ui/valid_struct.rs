// A well-formed definition. An error about the whole definition covers it from its doc comment
// (the derive sees it as `#[doc = "..."]`) to its closing brace.
#[derive(korvu_derive::Serialize, korvu_derive::Deserialize)]
/// A point on the plane.
pub struct Point {
    pub x: i32,
    #[korvu(rename = "why")]
    pub y: i32,
}
