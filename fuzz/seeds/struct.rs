#[korvu(rename_all = "camelCase", deny_unknown_fields)]
pub struct Config<'a, T: Clone + 'a, const N: usize = 3> where T: Default {
    #[korvu(rename = "n", skip_serializing_if = "Option::is_none")]
    pub name: Option<&'a str>,
    #[korvu(serialize_with = "m::w", getter = "g")]
    items: [T; N],
    #[korvu(flatten)]
    rest: std::collections::BTreeMap<String, (u8, Vec<T>)>,
    /// A doc comment.
    #[korvu(skip, bound = "T: Copy")]
    r#type: <T as Iterator>::Item,
}
